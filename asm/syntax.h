#pragma once
// The two source syntaxes the assembler reads.

#include <cstdint>

// STANDARD: Kestrin's own syntax: one instruction per line, labels on lines of their own, register
// names in upper case, decimal and H-suffixed numbers, no directives. EXTENDED: what programs
// written for other 8085 tools use: labels before instructions, any letter case for mnemonics and
// registers, ORG, DB, DW, DS, EQU, SET, END, "$" and expressions.
enum class Syntax : std::uint8_t { STANDARD, EXTENDED };

// How a number without a suffix or prefix is read: 5000 is decimal (the default) or, for programs
// written for hexadecimal-only kits, 5000H. Suffixes (H, O, Q, and B in decimal) and 0x still count.
enum class NumberRadix : std::uint8_t { DECIMAL = 10, HEXADECIMAL = 16 };
