#include "asm/lexer.h"

#include "asm/ascii.h"

namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool isNumberSuffix(char c) {
    return c != '\0' && std::string_view("hHbBoOqQ").find(c) != std::string_view::npos;
}

} // namespace

const std::unordered_map<std::string, TokenType> registerNames = [] {
    std::unordered_map<std::string, TokenType> names;
    for (const char* name :
         {"EAX", "EBX", "ECX", "EDX", "ESI", "EDI", "ESP", "EBP", "RAX", "RBX", "RCX", "RDX",
          "RSI", "RDI", "RSP", "RBP", "R8",  "R9",  "R10", "R11", "R12", "R13", "R14", "R15",
          "A",   "B",   "C",   "D",   "E",   "H",   "L",   "M",   "F",   "PC",  "SP",  "PSW"})
        names.emplace(name, TokenType::REGISTER);
    return names;
}();

std::vector<Token> Lexer::tokenize() {
    std::vector<Token> tokens;
    while (position < source.size())
        tokens.push_back(nextToken());
    tokenLine = line;
    tokenColumn = column;
    tokens.push_back(make(TokenType::END_OF_INPUT, ""));
    return tokens;
}

char Lexer::peek(std::size_t ahead) const {
    return position + ahead < source.size() ? source[position + ahead] : '\0';
}

// Every consumed character, white space included, moves the column on by one.
char Lexer::advance() {
    if (position >= source.size()) return '\0';
    ++column;
    return source[position++];
}

Token Lexer::make(TokenType type, std::string text) const {
    return Token{type, std::move(text), tokenLine, tokenColumn};
}

Token Lexer::nextToken() {
    while (position < source.size() && isWhiteSpace(peek())) {
        if (advance() == '\n') {
            ++line;
            column = 1;
        }
    }
    tokenLine = line;
    tokenColumn = column;
    if (position >= source.size()) return make(TokenType::END_OF_INPUT, "");

    // A minus sign begins a word, so "-5" is one identifier (reported later as an undefined symbol).
    const char c = peek();
    if (isAsciiLetter(c) || c == '.' || c == '-') return word();
    if (isAsciiDigit(c)) return number();
    if (c == '"') return string();

    advance();
    switch (c) {
    case ',': return make(TokenType::COMMA, ",");
    case ':': return make(TokenType::COLON, ":");
    case '[': return make(TokenType::LBRACKET, "[");
    case ']': return make(TokenType::RBRACKET, "]");
    case '+': return make(TokenType::PLUS, "+");
    case ';':
        // Only the ";" is consumed; what follows counts as the next line.
        ++line;
        column = 1;
        return make(TokenType::COMMENT, "");
    default: return make(TokenType::END_OF_INPUT, ""); // the character is dropped
    }
}

Token Lexer::word() {
    const std::size_t start = position;
    while (isAsciiLetter(peek()) || isAsciiDigit(peek()) || peek() == '_' || peek() == '-' || peek() == '.')
        advance();
    std::string text(source.substr(start, position - start));
    const auto entry = registerNames.find(text);
    return make(entry == registerNames.end() ? TokenType::IDENTIFIER : entry->second, std::move(text));
}

// A number is hexadecimal after "0x", or when its run of hex digits is followed by H; otherwise
// decimal digits and points. One suffix letter (H, B, O, Q) is taken along; the parser reads it.
Token Lexer::number() {
    const std::size_t start = position;
    bool hex = false;
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
        advance();
        advance();
        hex = true;
    } else {
        std::size_t ahead = 0;
        while (isAsciiHexDigit(peek(ahead)))
            ++ahead;
        hex = peek(ahead) == 'h' || peek(ahead) == 'H';
    }
    while (isAsciiDigit(peek()) || (hex && isAsciiHexDigit(peek())) || (!hex && peek() == '.'))
        advance();
    if (position < source.size() && isNumberSuffix(peek())) advance();
    return make(TokenType::NUMBER, std::string(source.substr(start, position - start)));
}

Token Lexer::string() {
    advance(); // opening quote
    std::string text;
    while (position < source.size() && peek() != '"') {
        const char c = advance();
        if (c != '\\') {
            text += c;
            continue;
        }
        const char escaped = advance();
        switch (escaped) {
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        default:
            text += '\\';
            if (escaped != '\0') text += escaped;
        }
    }
    if (peek() == '"') advance();
    return make(TokenType::STRING, std::move(text));
}
