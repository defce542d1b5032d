#pragma once
// The standard syntax's line rules, shared by both passes: preparing a line, telling a label line,
// and encoding one instruction line into bytes. Nothing here touches a machine: the bytes go back
// to the caller (see asm/assembly.h).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "asm/syntax.h"

// Label text (exact, case-sensitive) to address.
using SymbolTable = std::unordered_map<std::string, std::uint16_t>;

// The labels of the last program loaded into the machine; a failed load leaves it as it was.
extern SymbolTable symbolTable;

// Removes leading and trailing blanks, tabs, carriage returns and line feeds, in place.
void trim(std::string& line);

// Cuts the line at its first ";" and trims it, in place. Both passes prepare lines this way.
void prepareLine(std::string& line);

// The second pass's label line: a prepared line ending in ":" with no blank in it. (The first pass
// takes every line ending in ":" as a label, blank or not.)
bool isLabelLine(const std::string& prepared);

// The bytes a prepared instruction line assembles to, given the labels: operands become texts (a
// register as written, a number or label as its decimal value) and the mnemonic's encoder turns
// them into bytes. Throws on any error with the message the user sees. lineNumber (1-based) only
// places an unexpected character. radix: how numbers without a suffix read. warnings, when given,
// receives what the line means but the student may not have meant (a decimal address).
std::vector<std::uint8_t> encodeLine(const std::string& line, const SymbolTable& symbols,
                                     std::uint64_t lineNumber = 1, NumberRadix radix = NumberRadix::DECIMAL,
                                     std::vector<std::string>* warnings = nullptr);

// No encoder looks past its third operand: with three or more, every count check fails alike and
// CPI, RST and the implied family read at most the first. So both syntaxes keep only three texts,
// and a line of millions of operands needs no more memory than a short one.
inline constexpr std::size_t KEPT_OPERANDS = 3;

// The bytes of one instruction, for both syntaxes: the mnemonic (upper case) is looked up, its
// encoder turns the operand texts into bytes and their number is checked against the table's size.
// Throws "Unknown instruction: ", the encoder's messages or "Size mismatch for ".
// The extended syntax also knows the undocumented instructions (findExtendedInstruction).
std::vector<std::uint8_t> encodeInstruction(const std::string& mnemonic,
                                            const std::vector<std::string>& operands,
                                            Syntax syntax = Syntax::STANDARD);

// The size the first pass gives a prepared line: the table size of its first word when that is a
// mnemonic, otherwise 0 (an unknown word fails later, in the second pass).
std::uint8_t firstPassSize(const std::string& line);
