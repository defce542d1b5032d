#pragma once
// The ten instructions the 8085 executes on the opcodes its data sheet leaves undefined, as the
// 1979 study of the chip (Dehnhardt and Sorensen) and later silicon work describe them. They act
// only under the rules CpuRules::INTEL_UNDOCUMENTED; under every other rule set these ten values
// stay undefined.
//
// They bring two flags the data sheet does not show, in its spare bits of the flags byte:
//   bit 1  0x02  V  two's-complement overflow: the carry into bit 7 differs from the carry out of
//                   it (an 8-bit sum or difference of signed numbers that does not fit)
//   bit 5  0x20  K  (also X5): after an 8-bit addition or subtraction, V exclusive-or S, so that K
//                   is set exactly when the signed result "is negative" in the true sense, a
//                   signed comparison in one flag; after INX and DCX, the 16-bit count wrapped
//                   (INX FFFF to 0000, DCX 0000 to FFFF)

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "isa/opcode_grid.h"

struct UndocumentedInstruction {
    std::uint8_t opcode;
    std::string_view mnemonic;    // as the study names it
    std::string_view alternative; // another common name ("" when none)
    std::uint8_t size;            // bytes
    std::uint8_t tStates;         // not taken, or the only figure
    std::uint8_t tStatesTaken;    // a jump whose condition holds, or RSTV with V set
    std::string_view operation;   // what it does, for the instruction reference
    std::string_view flags;       // the flags it sets
};

// clang-format off
inline constexpr std::array<UndocumentedInstruction, 10> UNDOCUMENTED_INSTRUCTIONS = {{
    {0x08, "DSUB", "",     1, 10, 10, "HL = HL - BC",                              "S Z AC P CY V K"},
    {0x10, "ARHL", "RRHL", 1,  7,  7, "HL shifted right, bit 15 kept; CY = bit 0",   "CY"},
    {0x18, "RDEL", "RLDE", 1, 10, 10, "DE rotated left through CY",                  "CY V"},
    {0x28, "LDHI", "",     2, 10, 10, "DE = HL + byte",                              "none"},
    {0x38, "LDSI", "",     2, 10, 10, "DE = SP + byte",                              "none"},
    {0xCB, "RSTV", "",     1,  6, 12, "if V: call 0040H",                            "none"},
    {0xD9, "SHLX", "",     1, 10, 10, "(DE) = L, (DE + 1) = H",                      "none"},
    {0xDD, "JNK",  "JNX5", 3,  7, 10, "jump if K is 0",                              "none"},
    {0xED, "LHLX", "",     1, 10, 10, "L = (DE), H = (DE + 1)",                      "none"},
    {0xFD, "JK",   "JX5",  3,  7, 10, "jump if K is 1",                              "none"},
}};
// clang-format on

// The restart address of RSTV: the ninth restart, 8 * 8.
inline constexpr std::uint16_t RSTV_ADDRESS = 0x0040;

constexpr const UndocumentedInstruction* undocumentedInstruction(std::uint8_t opcode) {
    for (const UndocumentedInstruction& entry : UNDOCUMENTED_INSTRUCTIONS)
        if (entry.opcode == opcode) return &entry;
    return nullptr;
}

// By mnemonic or alternative name (upper case).
constexpr const UndocumentedInstruction* undocumentedInstruction(std::string_view name) {
    for (const UndocumentedInstruction& entry : UNDOCUMENTED_INSTRUCTIONS)
        if (entry.mnemonic == name || (!entry.alternative.empty() && entry.alternative == name))
            return &entry;
    return nullptr;
}

static_assert(
    [] {
        for (const UndocumentedInstruction& entry : UNDOCUMENTED_INSTRUCTIONS)
            if (opcodeGroup(entry.opcode) != OpcodeGroup::UNDEFINED) return false;
        return true;
    }(),
    "the undocumented instructions live on the ten opcodes the data sheet leaves undefined");
