#pragma once
// The extended syntax's statements and expressions: one line cut into [label[:]] [mnemonic or
// directive] [operand {, operand}], and each operand read as a register, a text or the value of an
// expression with + - * /, parentheses, labels, character literals and "$".

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "asm/assembler.h"
#include "asm/lexer.h"

enum class Directive { NONE, ORG, DB, DW, DS, EQU, SET, END };

// The directive a word (upper case) names, or NONE.
Directive directiveOf(const std::string& upperWord);

// " at column N", the place of a token in an error message.
std::string atColumn(const Token& token);

bool isOperandEnd(const Token& token);

// One line as it is read: the label and the word first, then the operands one at a time. Tokens
// come from the lexer as they are read, so a line of millions of operands, or one operand of
// millions of terms, needs no list of them.
class Statement {
  public:
    // lineNumber: the line's 1-based number as the user sees it, to place an unexpected character.
    Statement(const std::string& prepared, std::size_t lineNumber, NumberRadix radix);

    NumberRadix radix() const { return lexer.numberRadix(); }

    // Moves on to the next operand (past its comma); false after the last.
    bool nextOperand();

    const Token& peek(std::size_t ahead = 0) {
        while (pending.size() <= ahead)
            pending.push_back(lexer.next());
        return pending[ahead];
    }

    Token take() {
        peek();
        Token token = std::move(pending.front());
        pending.pop_front();
        return token;
    }

    [[noreturn]] void throwCount(std::size_t count) const;

    std::string label;
    std::string word; // upper case; empty on a line that holds only a label
    Directive directive = Directive::NONE;

  private:
    Lexer lexer;
    std::deque<Token> pending;
    bool started = false;
    bool finished = false;
};

// A line of a million "ffh" operands gets this many warnings, not a million.
inline constexpr std::size_t MAX_WARNINGS_PER_LINE = 3;

// What a value is read against: the symbols defined so far and the line's own address ("$");
// warnings, when given, receives what reads other than the student may have meant.
struct ValueContext {
    const SymbolTable& symbols;
    std::uint16_t here;
    std::vector<std::string>* warnings = nullptr;
};

// A quoted text of other than one character: only DB takes these.
struct Text {
    std::string bytes;
};
// An operand: a register name (upper case), a text, or a value.
using Operand = std::variant<std::string, Text, std::int64_t>;

// The operand the statement stands at (after nextOperand()).
Operand readOperand(Statement& statement, const ValueContext& context);
// The same, where only a value will do.
std::int64_t readValue(Statement& statement, const ValueContext& context);
// The one value of ORG, DS, EQU and SET (and END, where it may be missing).
std::optional<std::int64_t> onlyValue(Statement& statement, const ValueContext& context,
                                      bool optional = false);
// Skips the operand the statement stands at without evaluating it (its labels may lie ahead) and
// gives its size in DB: a text is its length, anything else one byte.
std::uint32_t skipOperand(Statement& statement);

struct Range {
    std::int64_t lowest;
    std::int64_t highest;
    const char* what;
};
inline constexpr Range BYTE_RANGE = {-128, 255, "a byte"};
inline constexpr Range WORD_RANGE = {-32768, 65535, "a word"};
inline constexpr Range COUNT_RANGE = {0, 65535, "an address"};

// A value in range, as the machine stores it (negative values in two's complement).
std::uint32_t inRange(std::int64_t value, const Range& range);
