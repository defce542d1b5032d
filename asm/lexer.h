#pragma once
// The lexer: cuts one line of 8085 source into tokens with their line and column. It never fails:
// a character that no rule takes becomes an END_OF_INPUT token, which ends the statement for the
// parser.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

class Lexer {
  public:
    // The text is viewed, not copied: it must outlive tokenize().
    explicit Lexer(std::string_view source) : source(source) {}

    // All tokens in source order, always ending with an END_OF_INPUT token.
    std::vector<Token> tokenize();

  private:
    Token nextToken();
    Token word();
    Token number();
    Token string();
    char peek(std::size_t ahead = 0) const;
    char advance();
    Token make(TokenType type, std::string text) const;

    std::string_view source;
    std::size_t position = 0;
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    std::uint64_t tokenLine = 1;
    std::uint64_t tokenColumn = 1;
};
