#pragma once
// What the instruction groups of the engine share: the 8085's operand fields and their names.
// Internal to sim/.

#include <cstdint>
#include <string>

namespace engine {

// Register operand codes in the 8085's numbering; code 6 is M, the memory cell at hl.
constexpr unsigned REG_M = 6;
constexpr unsigned REG_A = 7;
constexpr char REGISTER_LETTERS[] = "BCDEHLMA";
// Register pair codes; code 3 is SP, or PSW for PUSH and POP.
constexpr unsigned PAIR_SP = 3;
constexpr const char* PAIR_LETTERS[] = {"B", "D", "H", "SP"};

// 01 ddd sss (MOV), 00 ddd 110 (MVI), 00 ddd 10x (INR, DCR)
constexpr unsigned destination(std::uint8_t opcode) {
    return (opcode >> 3) & 7;
}
// 01 ddd sss (MOV), 10 ooo sss (the ALU group)
constexpr unsigned source(std::uint8_t opcode) {
    return opcode & 7;
}
// 00 rp xxxx and 11 rp xxxx
constexpr unsigned pairCode(std::uint8_t opcode) {
    return (opcode >> 4) & 3;
}
// 11 ccc xxx: the condition of the conditional jumps, calls and returns, or RST's number
constexpr unsigned conditionCode(std::uint8_t opcode) {
    return (opcode >> 3) & 7;
}

inline std::string letter(unsigned code) {
    return std::string(1, REGISTER_LETTERS[code]);
}

} // namespace engine
