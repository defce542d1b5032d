#include "asm/operand_parsing.h"

#include <array>
#include <cctype>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "asm/ascii.h"

namespace {

// Converts a run of digits already checked to be valid in the base; fails above 32 bits.
std::uint32_t convertUnsigned(std::string_view digits, unsigned base) {
    std::uint64_t value = 0;
    for (char c : digits) {
        value = value * base + static_cast<unsigned>(digitValue(c));
        if (value > std::numeric_limits<std::uint32_t>::max())
            throw std::out_of_range("stoul argument out of range");
    }
    return static_cast<std::uint32_t>(value);
}

bool endsWithH(std::string_view text) {
    return !text.empty() && (text.back() == 'H' || text.back() == 'h');
}

} // namespace

std::uint32_t parseDecimal(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("Invalid decimal string: " + text);
    return convertUnsigned(text, 10);
}

std::uint32_t parseHex(const std::string& text) {
    std::string_view digits = text;
    if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    if (endsWithH(digits)) digits.remove_suffix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        throw std::invalid_argument("Invalid hex string: " + text);
    return convertUnsigned(digits, 16);
}

std::uint32_t parseNumber(const std::string& text) {
    if (text.empty()) throw std::invalid_argument("Empty input");
    if (endsWithH(text)) return parseHex(text.substr(0, text.size() - 1));
    return parseDecimal(text);
}

std::uint8_t parseByte(const std::string& text) {
    return static_cast<std::uint8_t>(parseNumber(text) & 0xFF);
}

std::uint16_t parseWord(const std::string& text) {
    return static_cast<std::uint16_t>(parseNumber(text) & 0xFFFF);
}

std::int32_t parseAutoBase(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        i + 2 < text.size() && isAsciiHexDigit(text[i + 2])) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == '0') {
        base = 8;
    }

    std::int64_t magnitude = 0;
    std::size_t digits = 0;
    bool tooLarge = false;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i]);
        if (digit < 0 || digit >= static_cast<int>(base)) break;
        ++digits;
        if (!tooLarge) magnitude = magnitude * base + digit;
        if (magnitude > std::int64_t{1} << 32) tooLarge = true;
    }
    if (digits == 0) throw std::invalid_argument("invalid stoi argument");
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (tooLarge || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        throw std::out_of_range("stoi argument out of range");
    return static_cast<std::int32_t>(value);
}

std::optional<std::uint8_t> registerCode(const std::string& name) {
    static constexpr std::array<std::string_view, 8> names = {"B", "C", "D", "E", "H", "L", "M", "A"};
    for (std::uint8_t code = 0; code < names.size(); ++code)
        if (name == names[code]) return code;
    return std::nullopt;
}
