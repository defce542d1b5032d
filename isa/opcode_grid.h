#pragma once
// The 8085's 256 opcode values as one 16x16 grid of mnemonics: row is the high hex digit, column
// the low one. The ten values the 8085 does not define are empty. The grid says which instruction
// group of the engine handles each opcode; the timing table, the disassembler and the instruction
// reference read their facts off it, and the tests read it to know what must be covered.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

enum class OpcodeGroup : std::uint8_t {
    UNDEFINED,
    DATA_TRANSFER,
    ALU, // the accumulator operations with a register, M or an immediate byte
    ARITHMETIC,
    LOGICAL,
    BRANCH,
    STACK_IO_CONTROL
};

// clang-format off
inline constexpr std::string_view OPCODE_GRID[16][16] = {
//    x0       x1        x2        x3      x4        x5        x6        x7       x8       x9       xA        xB      xC       xD      xE       xF
    {"NOP",   "LXI B",  "STAX B", "INX B", "INR B",  "DCR B",  "MVI B",  "RLC",   "",      "DAD B", "LDAX B", "DCX B", "INR C", "DCR C", "MVI C", "RRC"},   // 0x
    {"",      "LXI D",  "STAX D", "INX D", "INR D",  "DCR D",  "MVI D",  "RAL",   "",      "DAD D", "LDAX D", "DCX D", "INR E", "DCR E", "MVI E", "RAR"},   // 1x
    {"RIM",   "LXI H",  "SHLD",   "INX H", "INR H",  "DCR H",  "MVI H",  "DAA",   "",      "DAD H", "LHLD",   "DCX H", "INR L", "DCR L", "MVI L", "CMA"},   // 2x
    {"SIM",   "LXI SP", "STA",    "INX SP","INR M",  "DCR M",  "MVI M",  "STC",   "",      "DAD SP","LDA",    "DCX SP","INR A", "DCR A", "MVI A", "CMC"},   // 3x
    {"MOV B,B","MOV B,C","MOV B,D","MOV B,E","MOV B,H","MOV B,L","MOV B,M","MOV B,A","MOV C,B","MOV C,C","MOV C,D","MOV C,E","MOV C,H","MOV C,L","MOV C,M","MOV C,A"}, // 4x
    {"MOV D,B","MOV D,C","MOV D,D","MOV D,E","MOV D,H","MOV D,L","MOV D,M","MOV D,A","MOV E,B","MOV E,C","MOV E,D","MOV E,E","MOV E,H","MOV E,L","MOV E,M","MOV E,A"}, // 5x
    {"MOV H,B","MOV H,C","MOV H,D","MOV H,E","MOV H,H","MOV H,L","MOV H,M","MOV H,A","MOV L,B","MOV L,C","MOV L,D","MOV L,E","MOV L,H","MOV L,L","MOV L,M","MOV L,A"}, // 6x
    {"MOV M,B","MOV M,C","MOV M,D","MOV M,E","MOV M,H","MOV M,L","HLT",    "MOV M,A","MOV A,B","MOV A,C","MOV A,D","MOV A,E","MOV A,H","MOV A,L","MOV A,M","MOV A,A"}, // 7x
    {"ADD B", "ADD C",  "ADD D",  "ADD E", "ADD H",  "ADD L",  "ADD M",  "ADD A", "ADC B", "ADC C", "ADC D",  "ADC E", "ADC H", "ADC L", "ADC M", "ADC A"}, // 8x
    {"SUB B", "SUB C",  "SUB D",  "SUB E", "SUB H",  "SUB L",  "SUB M",  "SUB A", "SBB B", "SBB C", "SBB D",  "SBB E", "SBB H", "SBB L", "SBB M", "SBB A"}, // 9x
    {"ANA B", "ANA C",  "ANA D",  "ANA E", "ANA H",  "ANA L",  "ANA M",  "ANA A", "XRA B", "XRA C", "XRA D",  "XRA E", "XRA H", "XRA L", "XRA M", "XRA A"}, // Ax
    {"ORA B", "ORA C",  "ORA D",  "ORA E", "ORA H",  "ORA L",  "ORA M",  "ORA A", "CMP B", "CMP C", "CMP D",  "CMP E", "CMP H", "CMP L", "CMP M", "CMP A"}, // Bx
    {"RNZ",   "POP B",  "JNZ",    "JMP",   "CNZ",    "PUSH B", "ADI",    "RST 0", "RZ",    "RET",   "JZ",     "",      "CZ",    "CALL",  "ACI",   "RST 1"}, // Cx
    {"RNC",   "POP D",  "JNC",    "OUT",   "CNC",    "PUSH D", "SUI",    "RST 2", "RC",    "",      "JC",     "IN",    "CC",    "",      "SBI",   "RST 3"}, // Dx
    {"RPO",   "POP H",  "JPO",    "XTHL",  "CPO",    "PUSH H", "ANI",    "RST 4", "RPE",   "PCHL",  "JPE",    "XCHG",  "CPE",   "",      "XRI",   "RST 5"}, // Ex
    {"RP",    "POP PSW","JP",     "DI",    "CP",     "PUSH PSW","ORI",   "RST 6", "RM",    "SPHL",  "JM",     "EI",    "CM",    "",      "CPI",   "RST 7"}, // Fx
};
// clang-format on

constexpr std::string_view opcodeMnemonic(std::uint8_t opcode) {
    return OPCODE_GRID[opcode >> 4][opcode & 0xF];
}

// One fact per opcode value, read off the grid: fact(mnemonic) for each cell, in opcode order.
template <typename Fact> constexpr auto perOpcode(Fact fact) {
    std::array<decltype(fact(std::string_view{})), 256> table{};
    for (unsigned opcode = 0; opcode < 256; ++opcode)
        table[opcode] = fact(opcodeMnemonic(static_cast<std::uint8_t>(opcode)));
    return table;
}

namespace opcode_grid_detail {

constexpr bool among(std::string_view word, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (w == word) return true;
    return false;
}

// The group of a mnemonic, from its first word.
constexpr OpcodeGroup groupOf(std::string_view mnemonic) {
    const std::string_view word = mnemonic.substr(0, mnemonic.find(' '));
    if (word.empty()) return OpcodeGroup::UNDEFINED;
    if (among(word, {"MOV", "MVI", "LXI", "LDA", "STA", "LHLD", "SHLD", "LDAX", "STAX", "XCHG"}))
        return OpcodeGroup::DATA_TRANSFER;
    if (among(word, {"ADD", "ADC", "SUB", "SBB", "ANA", "XRA", "ORA", "CMP", "ADI", "ACI", "SUI", "SBI",
                     "ANI", "XRI", "ORI", "CPI"}))
        return OpcodeGroup::ALU;
    if (among(word, {"INR", "DCR", "INX", "DCX", "DAD", "DAA"})) return OpcodeGroup::ARITHMETIC;
    if (among(word, {"RLC", "RRC", "RAL", "RAR", "CMA", "STC", "CMC"})) return OpcodeGroup::LOGICAL;
    if (among(word, {"JMP",  "JNZ", "JZ",  "JNC", "JC",  "JPO", "JPE", "JP", "JM", "PCHL",
                     "CALL", "CNZ", "CZ",  "CNC", "CC",  "CPO", "CPE", "CP", "CM", "RET",
                     "RNZ",  "RZ",  "RNC", "RC",  "RPO", "RPE", "RP",  "RM", "RST"}))
        return OpcodeGroup::BRANCH;
    if (among(word, {"PUSH", "POP", "XTHL", "SPHL", "IN", "OUT", "EI", "DI", "RIM", "SIM", "NOP", "HLT"}))
        return OpcodeGroup::STACK_IO_CONTROL;
    throw "a mnemonic of the grid that no group claims"; // stops the compilation
}

} // namespace opcode_grid_detail

// The group that handles each opcode value, read off the grid.
inline constexpr std::array<OpcodeGroup, 256> OPCODE_GROUPS = perOpcode(opcode_grid_detail::groupOf);

static_assert(
    [] {
        unsigned undefined = 0;
        for (OpcodeGroup group : OPCODE_GROUPS)
            undefined += group == OpcodeGroup::UNDEFINED;
        return undefined == 10;
    }(),
    "the 8085 leaves exactly ten opcode values undefined");

constexpr OpcodeGroup opcodeGroup(std::uint8_t opcode) {
    return OPCODE_GROUPS[opcode];
}
