#pragma once
// The lexer: cuts one line of 8085 source into tokens with their line and column. A byte that no
// rule takes, outside a comment or string, is an error naming it in hexadecimal: a non-breaking
// space pasted from a web page must not silently end the line.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "asm/syntax.h"

// The numeric values are part of the output: the parser's error message names the kind by number.
// Scoped, since the console log's levels also have a REGISTER.
enum class TokenType : std::int32_t {
    IDENTIFIER = 0,
    REGISTER = 1,
    NUMBER = 2,
    STRING = 3,
    COMMA = 4,
    COLON = 5,
    LBRACKET = 6,
    RBRACKET = 7,
    PLUS = 8,
    MINUS = 9,
    COMMENT = 10,
    NEWLINE = 11,
    END_OF_INPUT = 12,
    // The extended syntax only: expressions, the location counter and character literals.
    LPAREN = 13,
    RPAREN = 14,
    STAR = 15,
    SLASH = 16,
    DOLLAR = 17,
    CHARACTER = 18,
};

struct Token {
    TokenType type;
    std::string text;
    std::uint64_t line;
    std::uint64_t column;
};

// The words that lex as REGISTER (exact bytes, so lower case is not a register). The 8085 pair
// names BC, DE and HL are not here; some other processors' names are.
extern const std::unordered_map<std::string, TokenType> registerNames;

// The 8085's own register and pair names (upper case): B C D E H L M A, SP and PSW. The extended
// syntax reads these, in any case, as registers and no others.
bool is8085RegisterName(std::string_view upper);

class Lexer {
  public:
    // The text is viewed, not copied: it must outlive tokenize().
    // sourceLine is the line's number in its program, used only to place an unexpected character.
    // radix: how a number without a suffix reads; in hexadecimal, 1F is one number.
    explicit Lexer(std::string_view source, Syntax syntax = Syntax::STANDARD, std::uint64_t sourceLine = 1,
                   NumberRadix radix = NumberRadix::DECIMAL)
        : source(source), syntax(syntax), radix(radix), sourceLine(sourceLine) {}

    NumberRadix numberRadix() const { return radix; }

    // All tokens in source order, always ending with an END_OF_INPUT token.
    std::vector<Token> tokenize();
    // The next token; at the end of the text, an END_OF_INPUT token every time.
    Token next();

  private:
    Token nextToken();
    Token word();
    Token number();
    Token string();
    Token character();
    Token symbol(char c);
    [[noreturn]] void unexpected(char c) const;
    char peek(std::size_t ahead = 0) const;
    char advance();
    Token make(TokenType type, std::string text) const;

    std::string_view source;
    Syntax syntax;
    NumberRadix radix;
    std::uint64_t sourceLine;
    bool inComment = false;
    std::size_t position = 0;
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    std::uint64_t tokenLine = 1;
    std::uint64_t tokenColumn = 1;
};
