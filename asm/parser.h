#pragma once
// The parser: turns the tokens of one line into InstructionAST nodes. Commas between operands are
// optional and anything before the first word is skipped. Errors are std::runtime_error with the
// line and column of the offending token.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "asm/lexer.h"
#include "asm/syntax_tree.h"

class Parser {
  public:
    // Bracketed operands may nest (as the index of another); deeper than this is refused.
    static constexpr int MAX_BRACKET_DEPTH = 32;

    // The tokens are referred to, not copied: they must outlive the parser.
    explicit Parser(const std::vector<Token>& tokens) : replay(&tokens) { currentToken = fetch(); }
    // Pulls the tokens from the lexer as it goes, so a line of any length needs no token list.
    explicit Parser(Lexer& lexer) : lexer(&lexer), radix(lexer.numberRadix()) { currentToken = fetch(); }

    std::vector<NodePtr> parse();

    using OperandSink = std::function<void(NodePtr)>;
    // The first instruction only: its operands go to sink one at a time as they are parsed, and its
    // mnemonic is returned (nullopt for a line without one).
    std::optional<std::string> parseFirstInstruction(const OperandSink& sink);

  private:
    std::string readInstruction(const OperandSink& sink);
    NodePtr parseOperand();
    NodePtr parseMemoryAddress();
    bool atEnd() const { return currentToken.type == TokenType::END_OF_INPUT; }
    const Token& current() const { return currentToken; }
    bool check(TokenType type) const;
    Token advance();
    Token fetch();

    const std::vector<Token>* replay = nullptr;
    std::size_t index = 0;
    Lexer* lexer = nullptr;
    Token currentToken;
    NumberRadix radix = NumberRadix::DECIMAL;
    int bracketDepth = 0;
};

// The value of a NUMBER token's text: 0x prefix or H suffix hexadecimal, B suffix binary, O or Q
// suffix octal, otherwise the leading decimal digits (so 1.5 reads as 1), or in the hexadecimal
// radix the hex digits (B is then a digit, not a suffix). A digit outside the radix,
// or a value above FFFFFFFF hexadecimal ("Number too large: "), throws std::runtime_error naming the
// literal and its position.
std::int64_t numberValue(const Token& token, NumberRadix radix = NumberRadix::DECIMAL);

// A bare decimal number (digits only) of four or more digits or a value of 256 and above, used as
// an address or 16-bit operand, is likely meant as hexadecimal: the warning says so, as
// "5000 is decimal (1388H); write 5000H for hexadecimal". nullopt for any other number.
std::optional<std::string> decimalAddressWarning(const std::string& text, std::int64_t value);

// Where a bare number stands, for what it may be meant as: an address or 16-bit value, an I/O
// port (IN, OUT), or anything else.
enum class NumberUse { ADDRESS, PORT, OTHER };

// What a number operand may read as other than the student meant, or nullopt:
// - in the decimal radix, an address as decimalAddressWarning says, and a port of two or more
//   digits ("80 is decimal (50H); write 80H for hexadecimal": switches on port 80H are not
//   read by IN 80);
// - in the hexadecimal radix, B and D are digits, not suffixes: "1010B is hexadecimal (1010BH) in
//   radix 16; write 0AH for binary 1010B", and the same for a decimal number ending in D.
std::optional<std::string> numberWarning(const std::string& text, std::int64_t value, NumberRadix radix,
                                         NumberUse use);
