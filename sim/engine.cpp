// The dispatch and the operand fetches shared by every instruction group.

#include <array>
#include <iostream>

#include "sim/cpu.h"
#include "sim/engine.h"

namespace {

// Opcode values the 8085 does not define. The engine reports them and leaves pc on the byte.
bool isUndefined(std::uint8_t opcode) {
    constexpr std::array<std::uint8_t, 10> UNDEFINED = {0x08, 0x10, 0x18, 0x28, 0x38,
                                                        0xCB, 0xD9, 0xDD, 0xED, 0xFD};
    for (std::uint8_t value : UNDEFINED)
        if (value == opcode) return true;
    return false;
}

} // namespace

void Cpu::execute(std::uint8_t opcode) {
    std::cout << std::hex << "Executing Opcode: " << unsigned{opcode} << std::endl;
    if (!isUndefined(opcode) &&
        (executeDataTransfer(opcode) || executeArithmetic(opcode) || executeLogical(opcode) ||
         executeBranch(opcode) || executeStackIoControl(opcode)))
        return;
    std::cout << "Unknown Opcode: " << unsigned{opcode} << std::endl;
}

std::uint8_t& Cpu::reg(unsigned code) {
    static constexpr std::uint8_t RegisterFile::*REGISTERS[8] = {
        &RegisterFile::b, &RegisterFile::c, &RegisterFile::d, &RegisterFile::e,
        &RegisterFile::h, &RegisterFile::l, nullptr,          &RegisterFile::a};
    return this->*REGISTERS[code];
}

RegisterPair& Cpu::pair(unsigned code) {
    switch (code) {
    case 0: return bc;
    case 1: return de;
    default: return hl;
    }
}

// MVI and the immediate instructions: the byte after the opcode.
std::uint8_t Cpu::fetchByte() {
    ++pc;
    const std::uint8_t value = ram.read(pc);
    ++pc;
    return value;
}

// LXI B, D and H: the 8085 stores words low byte first, and these three load each byte straight
// into its register as it arrives.
void Cpu::fetchPair(RegisterPair& target) {
    ++pc;
    const std::uint8_t low = ram.read(pc);
    ++pc;
    const std::uint8_t high = ram.read(pc);
    ++pc;
    target.set(static_cast<std::uint16_t>((high << 8) | low));
}

// Address operands (LXI SP, LDA, STA, LHLD, SHLD, jumps and calls) are the same low-first word in
// memory, but this engine moves pc past the instruction first and reads the high byte before the
// low one, so the narration shows the read of opcode + 2 before that of opcode + 1.
std::uint16_t Cpu::fetchAddress() {
    const std::uint16_t opcodeAddress = pc;
    pc += 3;
    const std::uint8_t high = ram.read(static_cast<std::uint16_t>(opcodeAddress + 2));
    const std::uint8_t low = ram.read(static_cast<std::uint16_t>(opcodeAddress + 1));
    return static_cast<std::uint16_t>((high << 8) | low);
}

// The stack grows down: the high byte goes first, to sp - 1, and the low byte to sp - 2, so the
// word lies low byte first in memory like every other 8085 word.
void Cpu::pushWord(std::uint16_t value) {
    sp.push(ram, static_cast<std::uint8_t>(value >> 8));
    sp.push(ram, static_cast<std::uint8_t>(value & 0xFF));
}

std::uint16_t Cpu::popWord() {
    const std::uint8_t low = sp.pop(ram);
    const std::uint8_t high = sp.pop(ram);
    return static_cast<std::uint16_t>((high << 8) | low);
}

// ccc: 0 NZ, 1 Z, 2 NC, 3 C, 4 PO, 5 PE, 6 P, 7 M. Pairs of codes test one flag, the odd code of
// each pair when it is set.
bool Cpu::conditionHolds(unsigned code) const {
    static constexpr std::uint8_t TESTED_FLAG[4] = {FLAG_Z, FLAG_CY, FLAG_P, FLAG_S};
    const bool flagSet = (flags & TESTED_FLAG[code >> 1]) != 0;
    return (code & 1) ? flagSet : !flagSet;
}
