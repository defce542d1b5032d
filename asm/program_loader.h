#pragma once
// The program loaders: the entry into the assembler. They assemble a source file or a list of
// lines and, only when the whole program assembled, write its bytes into memory through the
// caller's writer, narrating each one. A failed load writes nothing: it writes its messages to
// standard error and throws LoadError; the front end decides what the failure does (the window
// keeps the user's code, the runner ends with status 1).

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "asm/assembly.h"

class LoadError : public std::runtime_error {
  public:
    explicit LoadError(const std::string& message, std::string failingLine = "", std::size_t lineNumber = 0,
                       std::string hint = "")
        : std::runtime_error(message), line(std::move(failingLine)), number(lineNumber),
          why(std::move(hint)) {}
    // A program that did not assemble: its first error, and the whole assembly with every error.
    explicit LoadError(Assembly failed);

    // The prepared source line that failed to assemble; empty when the failure was not in a line.
    const std::string& failingLine() const { return line; }
    // Its 1-based number in the program, or 0.
    std::size_t lineNumber() const { return number; }
    // "hint: ..." when a known cause fits, otherwise empty.
    const std::string& hint() const { return why; }
    // The assembly that failed, with all its errors and the lines before them (for a listing);
    // null when the failure came before assembly (a file that could not be read).
    const Assembly* assembly() const { return failed.get(); }

  private:
    std::string line;
    std::size_t number;
    std::string why;
    std::shared_ptr<const Assembly> failed; // shared: copying an exception must not throw
};

// Where a load puts each byte: the machine's narrated memory write.
using ByteWriter = std::function<void(std::uint16_t address, std::uint8_t value)>;

// Writes a program's bytes in order through write, each followed by its "Loaded at: " line, and
// returns the address after the last one (start when there are none).
std::uint16_t writeProgramBytes(const ByteWriter& write, const std::vector<PlacedByte>& bytes,
                                std::uint16_t start);

class ProgramLoader {
  public:
    // The start-up hook that receives the memory file's name; it loads nothing.
    void insertData(const std::string& fileName);
    // Reads the file's non-blank lines (readSourceLines) and loads them. start: in, the address of the first
    // byte; out, the address after the last byte written.
    // progress: see AssemblyProgress.
    Assembly loadFile(const ByteWriter& write, const std::string& fileName, std::uint16_t& start,
                      Syntax syntax = Syntax::STANDARD, NumberRadix radix = NumberRadix::DECIMAL,
                      AssemblyProgress progress = {});
    Assembly loadLines(const ByteWriter& write, const std::vector<std::string>& lines, std::uint16_t& start,
                       Syntax syntax = Syntax::STANDARD, NumberRadix radix = NumberRadix::DECIMAL,
                       std::vector<std::size_t> shownLineNumbers = {}, AssemblyProgress progress = {});

  private:
    Assembly load(const ByteWriter& write, const std::vector<std::string>& lines,
                  const AssemblyOptions& options, std::uint16_t& start);
};
