// The dispatch and the operand fetches shared by every instruction group.

#include "sim/engine.h"

#include "isa/opcode_grid.h"
#include "isa/timing.h"
#include "log/console_log.h"
#include "sim/cpu.h"
#include "sim/narration.h"

using namespace engine;

void Cpu::execute(std::uint8_t opcode) {
    if (console::narrating()) narration::line("Executing Opcode: ", opcode);
    chargeTStates(INSTRUCTION_TIMINGS[opcode].tStates);
    note = FlagNote{opcode, FlagRule::NONE};
    switch (opcodeGroup(opcode)) {
    case OpcodeGroup::DATA_TRANSFER: executeDataTransfer(opcode); break;
    case OpcodeGroup::ALU: executeAlu(opcode); break;
    case OpcodeGroup::ARITHMETIC: executeArithmetic(opcode); break;
    case OpcodeGroup::LOGICAL: executeLogical(opcode); break;
    case OpcodeGroup::BRANCH: executeBranch(opcode); break;
    case OpcodeGroup::STACK_IO_CONTROL: executeStackIoControl(opcode); break;
    // The 8085 does not define the value: it is reported and pc stays on it.
    case OpcodeGroup::UNDEFINED:
        if (console::narrating()) narration::line("Unknown Opcode: ", opcode);
        break;
    }
}

const FlagLayout& Cpu::layoutOf(CpuRules rules) {
    return rules == CpuRules::KESTRIN ? KESTRIN_FLAGS : INTEL_FLAGS;
}

// Each flag keeps its state and moves to its place in the other layout.
std::uint8_t Cpu::translateFlags(std::uint8_t flagsByte, CpuRules from, CpuRules to) {
    const FlagLayout& source = layoutOf(from);
    const FlagLayout& target = layoutOf(to);
    if (&source == &target) return flagsByte;
    std::uint8_t translated = target.alwaysOne;
    const std::uint8_t FlagLayout::*FLAGS[] = {&FlagLayout::s, &FlagLayout::z, &FlagLayout::ac,
                                               &FlagLayout::p, &FlagLayout::cy};
    for (auto flag : FLAGS)
        if (flagsByte & source.*flag) translated |= target.*flag;
    return translated;
}

void Cpu::setRules(CpuRules newRules) {
    flags = translateFlags(flags, ruleSet, newRules);
    ruleSet = newRules;
    layout = &layoutOf(newRules);
}

void Cpu::chargeTaken(std::uint8_t opcode) {
    chargeTStates(INSTRUCTION_TIMINGS[opcode].tStatesTaken - INSTRUCTION_TIMINGS[opcode].tStates);
}

// For M, the plain memory cell at hl: the instructions that narrate M use operand and setOperand.
std::uint8_t& Cpu::reg(unsigned code) {
    static constexpr std::uint8_t RegisterFile::*REGISTERS[8] = {
        &RegisterFile::b, &RegisterFile::c, &RegisterFile::d, &RegisterFile::e,
        &RegisterFile::h, &RegisterFile::l, nullptr,          &RegisterFile::a};
    if (code == REG_M) return ram[hl.get()];
    return this->*REGISTERS[code];
}

std::uint8_t Cpu::operand(unsigned code) {
    return code == REG_M ? ram.read(hl.get()) : reg(code);
}

void Cpu::setOperand(unsigned code, std::uint8_t value) {
    if (code == REG_M)
        ram.write(hl.get(), value);
    else
        reg(code) = value;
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
    const std::uint8_t tested[4] = {layout->z, layout->cy, layout->p, layout->s};
    const bool flagSet = (flags & tested[code >> 1]) != 0;
    return (code & 1) ? flagSet : !flagSet;
}
