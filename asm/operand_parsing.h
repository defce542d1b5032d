#pragma once
// Conversion of the operand texts that the assembler hands to the encoders.
//
// Two number syntaxes: the suffix syntax (decimal, or hexadecimal marked by a trailing H) for
// 8-bit data and 16-bit addresses, and the automatic-base syntax (0x hexadecimal, leading-0 octal,
// decimal) that CPI, IN and RST use. Every failure throws an exception of the standard hierarchy
// whose what() is the message the user sees. Nothing is trimmed and no case is folded.

#include <cstdint>
#include <optional>
#include <string>

std::uint32_t parseDecimal(const std::string& text);
std::uint32_t parseHex(const std::string& text);
// Suffix syntax, full value.
std::uint32_t parseNumber(const std::string& text);
// Suffix syntax, low 8 bits (no range error: 300 gives 44).
std::uint8_t parseByte(const std::string& text);
// Suffix syntax, low 16 bits (no range error: 65536 gives 0).
std::uint16_t parseWord(const std::string& text);
// Automatic-base syntax: leading white space, optional sign, base by prefix, longest valid digit run.
std::int32_t parseAutoBase(const std::string& text);

// The 3-bit register code of B C D E H L M A (in the order of the 8085's register field), for the
// exact upper-case name only.
std::optional<std::uint8_t> registerCode(const std::string& name);
