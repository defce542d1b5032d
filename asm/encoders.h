#pragma once
// The instruction encoders, by family. Each factory returns the encoder of one mnemonic; the
// instruction table registers them. A 16-bit operand is stored low byte first, as the 8085 reads it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "asm/instruction_table.h"

// The exception kind of a refusal. Both carry the message; the encoders' messages come in both.
enum class Refusal { INVALID_ARGUMENT, RUNTIME_ERROR };

// A refusal of a wrong operand count that differs from the usual "<M> instruction requires exactly
// one operand." (an invalid argument).
struct CountRefusal {
    std::string message;
    Refusal kind;
};

// No operand allowed (NOP, HLT, ...).
Encoder noOperandEncoder(std::string mnemonic, std::uint8_t opcode);
// Operands are not looked at (RET, CMA, ...).
Encoder impliedEncoder(std::uint8_t opcode);
// One register, opcode = base + r; runtime-error messages (ADD, ADC, ANA).
Encoder registerTableEncoder(std::string mnemonic, std::uint8_t base);
// One register, opcode = base + r * multiplier; invalid-argument messages (SUB, INR, ...).
Encoder registerChainEncoder(std::string mnemonic, std::uint8_t base, std::uint8_t multiplier);
// One register pair; names and opcodes in the order they are tried.
Encoder registerPairEncoder(std::string mnemonic, std::vector<std::string> names,
                            std::vector<std::uint8_t> opcodes);
Encoder staxEncoder();
// One 8-bit immediate operand.
Encoder immediateEncoder(const std::string& mnemonic, std::uint8_t opcode,
                         std::optional<CountRefusal> irregular = {});
Encoder cpiEncoder();
// One 16-bit address operand.
Encoder addressEncoder(const std::string& mnemonic, std::uint8_t opcode,
                       std::optional<CountRefusal> irregular = {});
Encoder movEncoder();
Encoder mviEncoder();
Encoder lxiEncoder();
Encoder inEncoder();
Encoder outEncoder();
Encoder rstEncoder();
