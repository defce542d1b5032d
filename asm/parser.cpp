#include "asm/parser.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "asm/ascii.h"

namespace {

std::string position(const Token& token) {
    return " at line " + std::to_string(token.line) + ", column " + std::to_string(token.column);
}

// The largest value a number may have: what the operand conversions read (32 bits). Anything
// larger is one clear error whatever its length, instead of a conversion failure at 11 digits
// and a silent 0 at 20.
constexpr std::int64_t LARGEST_NUMBER = 0xFFFFFFFF;

// Reads digits of the base; nullopt when the value passes LARGEST_NUMBER.
std::optional<std::int64_t> convert(std::string_view digits, int base) {
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * base + digitValue(c);
        if (value > LARGEST_NUMBER) return std::nullopt;
    }
    return value;
}

std::string_view leadingRun(std::string_view text, bool (*accept)(char)) {
    std::size_t length = 0;
    while (length < text.size() && accept(text[length]))
        ++length;
    return text.substr(0, length);
}

struct Radix {
    int base;
    const char* name;
};

// The radix a suffix letter selects, as 8085 assemblers commonly read 00001111B and 17Q.
Radix suffixRadix(char suffix) {
    switch (suffix) {
    case 'b':
    case 'B': return {2, "binary"};
    case 'o':
    case 'O':
    case 'q':
    case 'Q': return {8, "octal"};
    default: return {10, "decimal"};
    }
}

} // namespace

std::int64_t numberValue(const Token& token, NumberRadix radix) {
    const auto checked = [&token](std::optional<std::int64_t> value) {
        if (!value) throw std::runtime_error("Number too large: " + token.text + position(token));
        return *value;
    };
    std::string_view text = token.text;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return checked(convert(leadingRun(text.substr(2), isAsciiHexDigit), 16));
    if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) // 1.5H reads as 1
        return checked(convert(leadingRun(text.substr(0, text.size() - 1), isAsciiHexDigit), 16));

    const Radix suffix = text.empty() ? Radix{10, "decimal"} : suffixRadix(text.back());
    if (radix == NumberRadix::HEXADECIMAL && suffix.base != 8)
        return checked(convert(leadingRun(text, isAsciiHexDigit), 16));
    // The digits before any point count; the point and what follows it are ignored.
    const std::string_view digits = leadingRun(text, isAsciiDigit);
    for (char c : digits)
        if (digitValue(c) >= suffix.base)
            throw std::runtime_error("Invalid " + std::string(suffix.name) + " number: " + token.text +
                                     position(token));
    return checked(convert(digits, suffix.base));
}

namespace {

// A value as an assembler writes it in hexadecimal: at least digits wide, a 0 before a leading
// letter, then H.
std::string assemblerHexText(std::int64_t value, int digits) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%0*llX", digits, static_cast<unsigned long long>(value));
    return (isAsciiLetter(hex[0]) ? "0" + std::string(hex) : std::string(hex)) + "H";
}

bool isAllDigits(std::string_view text, bool (*accept)(char)) {
    return !text.empty() && leadingRun(text, accept).size() == text.size();
}

bool isBinaryDigit(char c) {
    return c == '0' || c == '1';
}

std::optional<std::string> decimalPortWarning(const std::string& text, std::int64_t value) {
    if (!isAllDigits(text, isAsciiDigit) || text.size() < 2) return std::nullopt;
    return text + " is decimal (" + assemblerHexText(value, 2) + "); write " + text + "H for hexadecimal";
}

// 1010B and 12D as the hexadecimal radix reads them, when the digits before the letter could
// have been meant in the base that letter names elsewhere.
std::optional<std::string> hexRadixSuffixWarning(const std::string& text, std::int64_t value) {
    if (!isAllDigits(text, isAsciiHexDigit) || text.size() < 2) return std::nullopt;
    const char last = static_cast<char>(text.back() & ~0x20); // upper case
    const std::string_view digits = std::string_view(text).substr(0, text.size() - 1);
    const Radix meant = last == 'B' ? Radix{2, "binary"} : Radix{10, "decimal"};
    if ((last != 'B' && last != 'D') || !isAllDigits(digits, meant.base == 2 ? isBinaryDigit : isAsciiDigit))
        return std::nullopt;
    const std::optional<std::int64_t> meantValue = convert(digits, meant.base);
    if (!meantValue) return std::nullopt;
    return text + " is hexadecimal (" + assemblerHexText(value, 1) + ") in radix 16; write " +
           assemblerHexText(*meantValue, 2) + " for " + meant.name + " " + std::string(digits);
}

} // namespace

std::optional<std::string> decimalAddressWarning(const std::string& text, std::int64_t value) {
    if (!isAllDigits(text, isAsciiDigit)) return std::nullopt;
    if (text.size() < 4 && value < 256) return std::nullopt;
    return text + " is decimal (" + assemblerHexText(value, 4) + "); write " + text + "H for hexadecimal";
}

std::optional<std::string> numberWarning(const std::string& text, std::int64_t value, NumberRadix radix,
                                         NumberUse use) {
    if (radix == NumberRadix::HEXADECIMAL) return hexRadixSuffixWarning(text, value);
    if (use == NumberUse::ADDRESS) return decimalAddressWarning(text, value);
    if (use == NumberUse::PORT) return decimalPortWarning(text, value);
    return std::nullopt;
}

std::vector<NodePtr> Parser::parse() {
    std::vector<NodePtr> nodes;
    while (!atEnd()) {
        if (check(TokenType::IDENTIFIER)) {
            auto instruction = std::make_unique<InstructionAST>();
            instruction->mnemonic = readInstruction(
                [&instruction](NodePtr operand) { instruction->operands.push_back(std::move(operand)); });
            nodes.push_back(std::move(instruction));
        } else {
            advance(); // NEWLINE, or anything in front of the first word
        }
    }
    return nodes;
}

std::optional<std::string> Parser::parseFirstInstruction(const OperandSink& sink) {
    while (!atEnd()) {
        if (check(TokenType::IDENTIFIER)) return readInstruction(sink);
        advance();
    }
    return std::nullopt;
}

// Past the last token the list reads as an end token where the last one stood.
Token Parser::fetch() {
    if (lexer) return lexer->next();
    if (index < replay->size()) return (*replay)[index++];
    const Token last = replay->empty() ? Token{TokenType::END_OF_INPUT, "", 1, 1} : replay->back();
    return Token{TokenType::END_OF_INPUT, "", last.line, last.column};
}

bool Parser::check(TokenType type) const {
    return !atEnd() && current().type == type;
}

Token Parser::advance() {
    Token taken = currentToken;
    if (!atEnd()) currentToken = fetch();
    return taken;
}

std::string Parser::readInstruction(const OperandSink& sink) {
    std::string mnemonic = advance().text;
    while (!atEnd() && !check(TokenType::NEWLINE)) {
        if (check(TokenType::COMMA))
            advance();
        else
            sink(parseOperand());
    }
    if (check(TokenType::NEWLINE)) advance();
    return mnemonic;
}

NodePtr Parser::parseOperand() {
    const Token token = current();
    switch (token.type) {
    case TokenType::LBRACKET: return parseMemoryAddress();
    case TokenType::IDENTIFIER: {
        auto node = std::make_unique<Identifier>();
        node->name = advance().text;
        return node;
    }
    case TokenType::REGISTER: {
        auto node = std::make_unique<Register>();
        node->name = advance().text;
        return node;
    }
    case TokenType::NUMBER: {
        auto node = std::make_unique<NumberLiteral>();
        node->value = numberValue(token, radix);
        node->text = token.text;
        advance();
        return node;
    }
    case TokenType::STRING: {
        auto node = std::make_unique<StringLiteral>();
        node->value = advance().text;
        return node;
    }
    default:
        throw std::runtime_error("Unexpected token type: " + std::to_string(static_cast<int>(token.type)) +
                                 position(token));
    }
}

NodePtr Parser::parseMemoryAddress() {
    const Token open = current();
    if (bracketDepth >= MAX_BRACKET_DEPTH)
        throw std::runtime_error("Brackets nested deeper than " + std::to_string(MAX_BRACKET_DEPTH) +
                                 " levels" + position(open));
    ++bracketDepth;
    auto address = std::make_unique<MemoryAddress>();
    advance();
    if (check(TokenType::NUMBER)) address->displacement = parseOperand();
    if (check(TokenType::REGISTER)) address->base = parseOperand();
    if (check(TokenType::PLUS)) {
        advance();
        address->index = parseOperand();
        if (check(TokenType::PLUS)) {
            advance();
            if (check(TokenType::NUMBER)) {
                const auto scale = numberValue(current(), radix);
                advance();
                address->scale = static_cast<std::int32_t>(static_cast<std::uint32_t>(scale & 0xFFFFFFFF));
            }
        }
    }
    --bracketDepth;
    if (!check(TokenType::RBRACKET)) {
        throw std::runtime_error("Expected ']'" + position(current()));
    }
    advance();
    return address;
}
