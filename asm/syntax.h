#pragma once
// The two source syntaxes the assembler reads.

#include <cstdint>

// STANDARD: Kestrin's own syntax: one instruction per line, labels on lines of their own, register
// names in upper case, decimal and H-suffixed numbers, no directives. EXTENDED: what programs
// written for other 8085 tools use: labels before instructions, any letter case for mnemonics and
// registers, ORG, DB, DW, DS, EQU, SET, END, "$" and expressions.
enum class Syntax : std::uint8_t { STANDARD, EXTENDED };
