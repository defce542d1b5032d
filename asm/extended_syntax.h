#pragma once
// The extended syntax: the two passes over programs written for other 8085 tools. Labels may stand
// before an instruction, mnemonics and register names take any case (labels keep theirs), the
// directives ORG, DB, DW, DS, EQU, SET and END place data and name values, and an operand may be
// an expression with + - * /, parentheses, character literals and "$" (the line's own address).

#include <string>
#include <vector>

#include "asm/assembly.h"
#include "asm/source_expansion.h"

// Cuts the line at its first ";" or "//" outside a string or character literal and trims it.
std::string prepareExtendedLine(const std::string& line);

// The directive words, upper case, those of macros, IF and INCLUDE among them.
bool isDirective(const std::string& upperWord);

// An error in the line with this 0-based index, with the message the user sees.
struct LineFailure {
    std::size_t index;
    std::string message;
};

// The errors of a program in line order, at most one per line. Each pass stops adding at
// MAX_ERRORS.
class LineFailures {
  public:
    void add(std::size_t index, std::string message) {
        if (!full()) failures.push_back({index, std::move(message)});
    }
    bool full() const { return failures.size() >= MAX_ERRORS; }
    const std::vector<LineFailure>& all() const { return failures; }

  private:
    std::vector<LineFailure> failures;
};

// Fills result (lines, bytes, symbols, start, warnings) from the lines and failures with every
// error it finds, and returns the lines as assembled (macros expanded, files included), which the
// failures' indexes point into.
ExpandedLines assembleExtended(const std::vector<std::string>& lines, const AssemblyOptions& options,
                               Assembly& result, LineFailures& failures);
