#pragma once
// The assembler's single source of knowledge about the 8085 instruction set: every mnemonic with
// the length of its instruction and the encoder that turns its operand texts into bytes.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Turns the operand texts of one line (in source order) into the instruction's bytes, opcode
// first; throws an exception carrying a message for a bad operand list.
using Encoder = std::function<std::vector<std::uint8_t>(const std::vector<std::string>&)>;

struct InstructionInfo {
    std::string name;
    Encoder encoder;
    std::uint8_t size;
};

// Keyed by the upper-case mnemonic; look-ups do no case folding of their own.
using InstructionTable = std::map<std::string, InstructionInfo>;

// The 80 mnemonics, built once and never changed.
const InstructionTable& instructionTable();

// The table entry for an upper-case mnemonic, or nullptr.
const InstructionInfo* findInstruction(const std::string& mnemonic);

// The extended syntax's: the 80 mnemonics, and the 8085's undocumented instructions by their
// names and their common alternatives (DSUB, ARHL or RRHL, ..., JNK or JNX5, JK or JX5), which
// only the rules "Intel 8085, undocumented instructions" execute.
const InstructionInfo* findExtendedInstruction(const std::string& mnemonic);
