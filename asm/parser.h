#pragma once
// The parser: turns the tokens of one line into InstructionAST nodes. Commas between operands are
// optional and anything before the first word is skipped. Errors are std::runtime_error with the
// line and column of the offending token.

#include <cstddef>
#include <vector>

#include "asm/lexer.h"
#include "asm/syntax_tree.h"

class Parser {
  public:
    // Bracketed operands may nest (as the index of another); deeper than this is refused.
    static constexpr int MAX_BRACKET_DEPTH = 32;

    // The tokens are referred to, not copied: they must outlive parse().
    explicit Parser(const std::vector<Token>& tokens) : tokens(tokens) {}

    std::vector<NodePtr> parse();

  private:
    NodePtr parseInstruction();
    NodePtr parseOperand();
    NodePtr parseMemoryAddress();
    bool atEnd() const;
    const Token& current() const { return tokens[index]; }
    bool check(TokenType type) const;
    const Token& advance();

    const std::vector<Token>& tokens;
    std::size_t index = 0;
    int bracketDepth = 0;
};

// The value of a NUMBER token's text: 0x prefix or H suffix hexadecimal, B suffix binary, O or Q
// suffix octal, otherwise the leading decimal digits (so 1.5 reads as 1). A digit outside the radix,
// or a value above FFFFFFFF hexadecimal ("Number too large: "), throws std::runtime_error naming the
// literal and its position.
std::int64_t numberValue(const Token& token);
