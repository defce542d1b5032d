#pragma once
// Reading a program file. One reader for the loader, the window and the runner, so that every
// front end refuses the same files with the same words.

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// No 8085 program comes near this; a larger file (or an endless one, like /dev/zero) is refused
// before it can fill the host's memory.
inline constexpr std::size_t MAX_SOURCE_BYTES = std::size_t{16} * 1024 * 1024;

// A file that could not be read. what() is the full report: "Error: Cant Open the File ... " and
// the path, then the cause on its own line (the system's text, e.g. "Permission denied").
class SourceFileError : public std::runtime_error {
  public:
    SourceFileError(const std::string& path, const std::string& cause);
    const std::string& cause() const { return why; }

  private:
    std::string why;
};

// The whole file as it is. A read error, or a file longer than maxBytes, throws SourceFileError.
std::string readFileBytes(const std::string& path, std::size_t maxBytes);

// The whole file as bytes, a UTF-8 byte-order mark at its start removed. A read error is an error,
// never the end of the file.
std::string readSourceText(const std::string& path);

// Calls visit(line, number) for each line of the text, without its line feed and without copying
// it, number counting from 1, and returns how many lines there are. A last line without a line
// feed counts; a final line feed yields no empty line after it. A carriage return is left for
// trimming.
template <typename Visit> std::size_t forEachLine(std::string_view text, Visit visit) {
    std::size_t number = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        visit(text.substr(begin, end - begin), ++number);
        begin = end + 1;
    }
    return number;
}

// The text's lines as forEachLine cuts them.
std::vector<std::string> splitLines(const std::string& text);

// A line of nothing but blanks, tabs and carriage returns.
bool isBlankLine(std::string_view line);

// Lines of a text, each with its 1-based number in it. Lines left out (blank ones, or the editor's
// comments) still count, so every kept line keeps the number the user sees.
struct NumberedLines {
    std::vector<std::string> lines;
    std::vector<std::size_t> numbers;
    // How many lines the whole text has, the ones left out included.
    std::size_t total = 0;
};

// The text's lines (as splitLines cuts them) that hold more than blanks, tabs and carriage returns.
// A blank line means nothing to the assembler, and leaving it out here keeps a file of millions of
// them as cheap as its content.
NumberedLines nonBlankLines(const std::string& text);

// The file's non-blank lines (readSourceText, then nonBlankLines).
NumberedLines readSourceLines(const std::string& path);
