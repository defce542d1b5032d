#pragma once
// Where a program comes from and how it gets into memory. Every load of the window goes through
// loadSource, so the File View always lists what the last successful load put into memory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "asm/assembly.h"
#include "asm/syntax.h"

class kestrin;

// The source a program was (or is to be) loaded from. Reload loads it again: a file is read
// again from disk, editor code is the text of the last successful "Assemble".
struct ProgramSource {
    enum class Kind { NONE, EDITOR, FILE };

    static ProgramSource file(std::string path, Syntax syntax = Syntax::STANDARD,
                              NumberRadix radix = NumberRadix::DECIMAL);
    // The editor's lines as the loader sees them (trimmed, upper-cased in the standard syntax,
    // without blank and comment lines), each with its line number in the editor's text.
    static ProgramSource editor(std::string_view text, Syntax syntax = Syntax::STANDARD,
                                NumberRadix radix = NumberRadix::DECIMAL);

    bool isNone() const { return kind == Kind::NONE; }
    // The same file, or both the editor: breakpoints set in one stay for the other.
    bool sameOrigin(const ProgramSource& other) const { return kind == other.kind && path == other.path; }
    // Where it came from, without what it holds.
    struct Origin {
        Kind kind = Kind::NONE;
        std::string path;
        bool operator==(const Origin&) const = default;
    };
    Origin origin() const { return {kind, path}; }

    Kind kind = Kind::NONE;
    std::string path;
    std::vector<std::string> lines;
    std::vector<std::size_t> lineNumbers;
    // The syntax it is assembled in, fixed when it was chosen so that Reload assembles it alike.
    Syntax syntax = Syntax::STANDARD;
    // How its numbers without a suffix read, fixed alike.
    NumberRadix radix = NumberRadix::DECIMAL;
};

// One line of the program in memory: its number in the source (1-based), the address of its
// first byte (none for labels, comments and blank lines) and its text.
struct ListedLine {
    int number = 0;
    std::optional<std::uint16_t> address;
    std::string text;
    // Where an extended-syntax line came from: "" for the program's own lines, "lib.asm:4" for a
    // line of an included file, "+" (one per level) for a line of a macro's expansion.
    std::string origin = {};
};

// One error of a program: its message, its line's number in the source's own text (1-based, 0
// when the failure is not in one line: a file that cannot be opened, an empty program), that
// line's text and the hint without its "hint: " prefix ("" when no known cause fits).
struct SourceError {
    std::string message;
    int lineNumber = 0;
    std::string lineText;
    std::string hint;
};

// Why a source did not load: its first error (as the fields), and for a program that did not
// assemble every error in line order, the first among them, and its lines as far as the
// assembler read them, without addresses, so the File View can show where each error is.
struct LoadFailure {
    std::string message;
    int lineNumber = 0;
    std::string lineText;
    std::string hint;
    std::vector<SourceError> errors;
    std::vector<ListedLine> lines;
    // Read in the standard syntax, the program failed; in the extended syntax it assembles.
    bool assemblesInExtendedSyntax = false;
    // The user stopped the load: nothing is wrong with the program.
    bool cancelled = false;

    bool isFailingLine(int number) const;
};

// The warnings of a program that assembled, each numbered as the source's own text numbers its
// line (hint empty).
std::vector<SourceError> programWarnings(const Assembly& program);

inline constexpr const char* OUT_OF_MEMORY_MESSAGE = "Out of memory: the program is too large to load";

using LoadOutcome = std::variant<std::vector<ListedLine>, LoadFailure>;

// Reading a FIFO waits for a writer, and the window with it; a device may never end. Only a
// regular file (or a link to one) is read by the window: for anything else, what it is ("a FIFO
// (named pipe), not a file"); null for a file, and for a folder or a path that does not exist,
// which are left to the reader, which names the system's cause.
const char* notAFile(const std::string& path);

// Assembles the source into memory at start: all or nothing. On success the result lists the
// program line by line; on failure memory is as it was before the call. The assembly reports to
// progress, and when that cancels it AssemblyCancelled leaves memory as it was too.
LoadOutcome loadSource(kestrin& simulator, const ProgramSource& source, std::uint16_t start,
                       const AssemblyProgress& progress = {});
