#pragma once
// Assembly as a pure step: source lines in, machine code and everything known about it out. It
// reads and writes no machine state and narrates nothing; loading a program into memory is the
// loader's business (asm/program_loader.h), and so is reporting a failure.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "asm/syntax.h"

// Called now and then during assembly with the share of the work done (0 to 1). It returns false
// to stop the assembly, which then throws AssemblyCancelled. The window draws its frames from it
// while a long program loads.
using AssemblyProgress = std::function<bool(double done)>;

class AssemblyCancelled : public std::runtime_error {
  public:
    AssemblyCancelled() : std::runtime_error("Loading cancelled") {}
};

struct AssemblyOptions {
    // The address of the first byte, unless the program says otherwise with ORG (extended syntax).
    std::uint16_t start = 0;
    Syntax syntax = Syntax::STANDARD;
    NumberRadix radix = NumberRadix::DECIMAL;
    // The number the user sees for each line, where it differs from its place in the list (the
    // code editor hands over no blank or comment lines); a hint that names another line uses it.
    // Empty: the lines are numbered 1, 2, 3, ...
    std::vector<std::size_t> shownLineNumbers = {};
    // How many lines the text had where its blank lines were left out (a file's): a listing shows
    // them again as empty rows. 0: the lines given are all there is to list.
    std::size_t textLineCount = 0;
    // Empty: nobody follows the assembly.
    AssemblyProgress progress = {};
    // The file the lines were read from, "" for text from elsewhere (the code editor): INCLUDE
    // names a file relative to it, or to the working folder.
    std::string sourcePath = {};

    // The number the user sees for the line at this index.
    std::size_t shownNumber(std::size_t index) const {
        return index < shownLineNumbers.size() ? shownLineNumbers[index] : index + 1;
    }
};

// One byte of machine code and where it goes.
struct PlacedByte {
    std::uint16_t address;
    std::uint8_t value;
};

// One source line: its number as the user sees it, the location counter when the line began, the
// bytes it produced and its text.
struct AssembledLine {
    std::size_t number = 0;
    std::uint16_t address = 0;
    std::vector<std::uint8_t> bytes;
    std::string source; // as written
    // Extended syntax: the included file the line was read from ("" for the program itself) and
    // its number there; how deep inside macros it stands (0: written out in the source); whether
    // IF/ELSE left it out or it belongs to a MACRO's definition. Such a line is listed, not assembled.
    std::string file = {};
    std::size_t fileLine = 0;
    std::uint8_t expansionDepth = 0;
    bool skipped = false;
};

inline constexpr std::size_t NOT_IN_A_LINE = static_cast<std::size_t>(-1);

// An error: the message the user sees, the prepared line it was found in and that line's 1-based
// number as the user sees it (0 when the failure is not in a line, as for an empty program), and a
// hint on how to fix it ("" when no known cause fits).
struct AssemblyError {
    std::string message;
    std::string line;
    std::size_t lineNumber = 0;
    std::string hint;
    // The index of the line in Assembly::lines (several lines of one macro's expansion share a
    // number), or NOT_IN_A_LINE.
    std::size_t index = NOT_IN_A_LINE;
};

// Something that assembles but may not mean what the student meant, such as LDA 5000 for 5000H.
// The message has no "warning: " in front.
struct AssemblyWarning {
    std::string message;
    std::string line; // prepared
    std::size_t lineNumber = 0;
    std::size_t index = NOT_IN_A_LINE; // in Assembly::lines
};

// A program with more errors than this reports the first ones.
inline constexpr std::size_t MAX_ERRORS = 100;

struct Assembly {
    // Every byte in the order of the source, which is the order loading writes them.
    std::vector<PlacedByte> bytes;
    // One entry per source line given, as far as assembly got.
    std::vector<AssembledLine> lines;
    // The options' textLineCount: 0, or the number of lines a listing shows, blank ones included.
    std::size_t textLineCount = 0;
    // The options' sourcePath: a listing names it where an included file's lines end.
    std::string sourcePath;
    // Label (and EQU or SET name) to value; sorted, so a listing prints it in order.
    std::map<std::string, std::uint16_t> symbols;
    // Where execution starts: the start option, or the first ORG, or the label named by END.
    std::uint16_t startAddress = 0;
    // Every error in line order, at most MAX_ERRORS, one per line; error is the first of them.
    std::vector<AssemblyError> errors;
    std::optional<AssemblyError> error;
    // In line order; a program with warnings assembles.
    std::vector<AssemblyWarning> warnings;

    bool ok() const { return !error.has_value(); }
    // Per source line, the address of its first byte, or empty for a line that produced none
    // (blank, comment, label, directive without data). This is how the window finds the line
    // being executed.
    std::vector<std::optional<std::uint16_t>> lineAddresses() const;
    // The number of bytes of machine code.
    std::size_t size() const { return bytes.size(); }
};

inline constexpr const char* NO_CODE_MESSAGE = "No code found: the program is empty";
inline constexpr const char* DOES_NOT_FIT_MESSAGE = "Program does not fit in memory";

Assembly assemble(const std::vector<std::string>& lines, const AssemblyOptions& options = {});

// Each pass calls this before the line at index (of count) outside any error handling, so that a
// cancellation ends the assembly and is never taken for an error of a line. pass: 0 or 1.
void reportProgress(const AssemblyOptions& options, int pass, std::size_t index, std::size_t count);
