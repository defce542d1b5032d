#include "asm/lexer.h"

#include <stdexcept>

#include "asm/ascii.h"

namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Labels of other 8085 tools use _ ? and @ too; a minus sign is the operator there.
bool isExtendedWordStart(char c) {
    return isAsciiLetter(c) || c == '.' || c == '_' || c == '?' || c == '@';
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

bool is8085RegisterName(std::string_view upper) {
    for (const std::string_view name : {"A", "B", "C", "D", "E", "H", "L", "M", "SP", "PSW"})
        if (upper == name) return true;
    return false;
}

Token Lexer::next() {
    if (position < source.size()) return nextToken();
    tokenLine = line;
    tokenColumn = column;
    return make(TokenType::END_OF_INPUT, "");
}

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
            inComment = false;
        }
    }
    tokenLine = line;
    tokenColumn = column;
    if (position >= source.size()) return make(TokenType::END_OF_INPUT, "");

    const bool extended = syntax == Syntax::EXTENDED;
    const char c = peek();
    // In the standard syntax a minus sign begins a word, so "-5" is one identifier (reported later
    // as an undefined symbol); in the extended syntax it is the operator.
    if (isAsciiLetter(c) || c == '.' || (extended ? isExtendedWordStart(c) : c == '-')) return word();
    if (isAsciiDigit(c)) return number();
    if (c == '"') return string();
    if (extended && c == '\'') return character();
    return symbol(c);
}

Token Lexer::symbol(char c) {
    const bool extended = syntax == Syntax::EXTENDED;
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
        inComment = true;
        return make(TokenType::COMMENT, "");
    default: break;
    }
    if (extended) {
        switch (c) {
        case '-': return make(TokenType::MINUS, "-");
        case '(': return make(TokenType::LPAREN, "(");
        case ')': return make(TokenType::RPAREN, ")");
        case '*': return make(TokenType::STAR, "*");
        case '/': return make(TokenType::SLASH, "/");
        case '$': return make(TokenType::DOLLAR, "$");
        default: break;
        }
    }
    if (inComment) return make(TokenType::END_OF_INPUT, ""); // dropped, as the comment's text
    unexpected(c);
}

void Lexer::unexpected(char c) const {
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    throw std::runtime_error(std::string("Unexpected character 0x") + digits[byte >> 4] + digits[byte & 0xF] +
                             " at line " + std::to_string(sourceLine + tokenLine - 1) + ", column " +
                             std::to_string(tokenColumn));
}

// 'A' is the character's code; 'HELLO' is a string that only DB takes. A quote inside is doubled.
Token Lexer::character() {
    advance(); // opening quote
    std::string text;
    for (;;) {
        if (position >= source.size())
            throw std::runtime_error("Missing closing quote of the character literal at line " +
                                     std::to_string(sourceLine + tokenLine - 1) + ", column " +
                                     std::to_string(tokenColumn));
        const char c = advance();
        if (c == '\'') {
            if (peek() != '\'') break;
            advance();
        }
        text += c;
    }
    return make(TokenType::CHARACTER, std::move(text));
}

Token Lexer::word() {
    const std::size_t start = position;
    if (syntax == Syntax::EXTENDED) {
        while (isExtendedWordStart(peek()) || isAsciiDigit(peek()))
            advance();
        std::string text(source.substr(start, position - start));
        const bool isRegister = is8085RegisterName(upperCaseAscii(text));
        return make(isRegister ? TokenType::REGISTER : TokenType::IDENTIFIER, std::move(text));
    }
    while (isAsciiLetter(peek()) || isAsciiDigit(peek()) || peek() == '_' || peek() == '-' || peek() == '.')
        advance();
    std::string text(source.substr(start, position - start));
    const auto entry = registerNames.find(text);
    return make(entry == registerNames.end() ? TokenType::IDENTIFIER : entry->second, std::move(text));
}

// A number is hexadecimal after "0x", when its run of hex digits is followed by H, or in the
// hexadecimal radix; otherwise decimal digits and points. One suffix letter (H, B, O, Q) is taken along; the
// parser reads it.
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
        hex = peek(ahead) == 'h' || peek(ahead) == 'H' || radix == NumberRadix::HEXADECIMAL;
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
