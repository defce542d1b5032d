#pragma once
// The extended syntax's text-level directives, worked out before a line is assembled: MACRO ...
// ENDM with LOCAL labels, REPT ... ENDM, IF / ELSE / ENDIF with IFDEF and IFNDEF, and INCLUDE.
// The first pass reads the program through a SourceExpander one line at a time, so that an IF can
// test the names defined above it; the second pass assembles the same lines again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "asm/assembly.h"

// One line as the passes see it, and where it came from.
struct ExpandedLine {
    std::string text;                // prepared, parameters substituted; "" when nothing is assembled
    std::string source;              // as the listing shows it
    std::size_t shownNumber = 0;     // the number of the program's own line it stems from
    std::string file;                // the included file it was read from; "" for the program itself
    std::size_t fileLine = 0;        // its number in that file (or in the program)
    std::uint8_t expansionDepth = 0; // 0 as written; 1 inside a macro or REPT, 2 one deeper, ...
    bool skipped = false;            // left out by IF or ELSE, or part of a MACRO definition
    std::string where;               // appended to an error's message: " (in macro M at line 3, ...)"
    std::string error;               // what the expansion itself found wrong with the line
    // The line's index in the program when it is the program's own line, unchanged; otherwise
    // NOT_IN_A_LINE.
    std::size_t programIndex = NOT_IN_A_LINE;
};

// The lines the first pass read, in order, for the second. A program's own line that nothing
// changed is kept as its index, so a long program costs no copy of its text.
class ExpandedLines {
  public:
    ExpandedLines(const std::vector<std::string>& program, const AssemblyOptions& options)
        : program(program), options(options) {}

    void push(ExpandedLine line);
    std::size_t size() const { return count; }
    ExpandedLine operator[](std::size_t index) const;

  private:
    // Consecutive lines that are consecutive program lines, or consecutive kept lines.
    struct Run {
        std::size_t begin; // the index of its first line
        std::size_t from;  // the program's index, or kept's, of its first line
        std::size_t length;
        bool isKept;
    };
    void extend(bool isKept, std::size_t from);

    const std::vector<std::string>& program;
    const AssemblyOptions& options;
    std::vector<Run> runs;
    std::vector<ExpandedLine> kept;
    std::size_t count = 0;
};

// What an IF, an IFDEF or a REPT asks of the first pass: a value from the names defined so far.
struct ExpansionQuestions {
    // The value of the one operand of the prepared line (IF expr, REPT count); throws as the
    // assembler does on a bad expression.
    std::function<std::int64_t(const std::string& prepared)> value;
    std::function<bool(const std::string& name)> isDefined;
};

inline constexpr std::size_t MAX_INCLUDE_DEPTH = 16;
inline constexpr std::size_t MAX_MACRO_DEPTH = 32;
// A REPT inside a REPT soon makes millions of lines; 64 KB of 8085 code never needs that many.
inline constexpr std::size_t MAX_EXPANDED_LINES = 250'000;

// The words this stage acts on (upper case): MACRO, ENDM, LOCAL, REPT, IF, IFDEF, IFNDEF, ELSE,
// ENDIF, INCLUDE.
bool isExpansionWord(const std::string& upperWord);

class SourceExpander {
  public:
    SourceExpander(const std::vector<std::string>& lines, const AssemblyOptions& options);
    ~SourceExpander();
    SourceExpander(const SourceExpander&) = delete;
    SourceExpander& operator=(const SourceExpander&) = delete;

    // The next line, or nothing after the last.
    std::optional<ExpandedLine> next(const ExpansionQuestions& ask);

    // The place the main program has reached: how many of its own lines were read.
    std::size_t programLinesRead() const;

    // Errors that show only once the text ends (an IF without ENDIF, a MACRO without ENDM), by the
    // index of the line given by next() that they belong to.
    const std::map<std::size_t, std::string>& lateErrors() const { return late; }

  private:
    struct State;
    std::unique_ptr<State> state;
    std::map<std::size_t, std::string> late;
};
