#pragma once
// How many T-states (clock periods) each 8085 instruction takes, as the Intel 8085 data sheet
// counts them, read off the opcode grid. A T-state is one period of the processor clock; an
// instruction is one to five machine cycles (opcode fetch, memory read and write, I/O) of three
// to six T-states each. The 8085's opcode fetch takes four T-states, or six when the instruction
// works on a 16-bit value inside the processor (INX, DCX, SPHL, PCHL) or must decide a
// conditional return or a call first.

#include <array>
#include <cstdint>
#include <string_view>

#include "isa/opcode_grid.h"

struct InstructionTiming {
    std::uint8_t tStates;      // not taken, or the only figure of an unconditional instruction
    std::uint8_t tStatesTaken; // a conditional jump, call or return whose condition holds
};

namespace timing_detail {

constexpr bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Register operands name M, the memory cell at HL, with "M" standing alone after a blank or comma.
constexpr bool usesM(std::string_view mnemonic) {
    const std::size_t space = mnemonic.find(' ');
    if (space == std::string_view::npos) return false;
    for (std::size_t i = space + 1; i < mnemonic.size(); ++i)
        if (mnemonic[i] == 'M' && (i + 1 == mnemonic.size() || mnemonic[i + 1] == ',')) return true;
    return false;
}

constexpr InstructionTiming same(unsigned t) {
    return {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t)};
}

// The data sheet's figures by mnemonic. Ten opcode values are undefined: they execute nothing and
// take no time here.
constexpr InstructionTiming timingOf(std::string_view mnemonic) {
    const std::string_view word = mnemonic.substr(0, mnemonic.find(' '));
    using opcode_grid_detail::among;
    if (word.empty()) return same(0);
    // One opcode fetch (4), plus one memory cycle (3) when M is read or written.
    if (among(word, {"MOV", "ADD", "ADC", "SUB", "SBB", "ANA", "XRA", "ORA", "CMP"}))
        return same(usesM(mnemonic) ? 7 : 4);
    // INR M and DCR M read and write the cell: 4 + 3 + 3.
    if (among(word, {"INR", "DCR"})) return same(usesM(mnemonic) ? 10 : 4);
    // MVI M: fetch, read the byte, write it.
    if (word == "MVI") return same(usesM(mnemonic) ? 10 : 7);
    if (among(word, {"ADI", "ACI", "SUI", "SBI", "ANI", "XRI", "ORI", "CPI", "LDAX", "STAX"})) return same(7);
    if (among(word, {"LXI", "DAD", "JMP", "RET", "POP", "IN", "OUT"})) return same(10);
    if (among(word, {"LDA", "STA"})) return same(13);
    if (among(word, {"LHLD", "SHLD", "XTHL"})) return same(16);
    if (among(word, {"INX", "DCX", "PCHL", "SPHL"})) return same(6);
    if (among(word, {"PUSH", "RST"})) return same(12);
    if (word == "CALL") return same(18);
    if (word == "HLT") return same(5);
    // A conditional jump reads its address either way (7) and only a taken one spends the extra
    // three T-states of loading it into PC.
    if (among(word, {"JNZ", "JZ", "JNC", "JC", "JPO", "JPE", "JP", "JM"})) return {7, 10};
    // A conditional call not taken stops after reading the first address byte (9); taken it
    // reads the second and writes the return address (18).
    if (among(word, {"CNZ", "CZ", "CNC", "CC", "CPO", "CPE", "CP", "CM"})) return {9, 18};
    // A conditional return decides in its six-T-state fetch (6) and, taken, pops PC (12).
    if (among(word, {"RNZ", "RZ", "RNC", "RC", "RPO", "RPE", "RP", "RM"})) return {6, 12};
    // Everything else is a lone opcode fetch: XCHG, DAA, the rotations, CMA, STC, CMC, EI, DI,
    // RIM, SIM, NOP.
    return same(4);
}

} // namespace timing_detail

inline constexpr std::array<InstructionTiming, 256> INSTRUCTION_TIMINGS = perOpcode(timing_detail::timingOf);
