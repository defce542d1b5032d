#pragma once
// What the instruction groups of the engine share: the 8085's operand fields and their names.
// Internal to sim/.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "isa/opcode_grid.h"
#include "log/console_log.h"
#include "sim/cpu.h"

namespace engine {

// Register operand codes in the 8085's numbering; code 6 is M, the memory cell at hl.
constexpr unsigned REG_M = 6;
constexpr unsigned REG_A = 7;
constexpr char REGISTER_LETTERS[] = "BCDEHLMA";
// Register pair codes; code 3 is SP, or PSW for PUSH and POP.
constexpr unsigned PAIR_DE = 1;
constexpr unsigned PAIR_HL = 2;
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

// The 16-bit value of a register pair, high register first.
constexpr std::uint16_t word(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>((high << 8) | low);
}

inline std::string letter(unsigned code) {
    return std::string(1, REGISTER_LETTERS[code]);
}

// The handler tables of one instruction group, one for each Path: handlerOf.template
// operator()<PATH, OPCODE>() for each opcode the grid gives GROUP, null for the others. Only the
// group's own opcodes get a handler made, so each handler's tests of the opcode's bit fields are
// decided when it is compiled.
template <OpcodeGroup GROUP, Cpu::Path PATH, typename HandlerOf>
constexpr Cpu::HandlerTable handlerTable(HandlerOf handlerOf) {
    return [&]<std::size_t... OPCODES>(std::index_sequence<OPCODES...>) {
        return Cpu::HandlerTable{[&]() -> Cpu::Handler {
            if constexpr (OPCODE_GROUPS[OPCODES] == GROUP)
                return handlerOf.template operator()<PATH, static_cast<std::uint8_t>(OPCODES)>();
            else
                return nullptr;
        }()...};
    }
    (std::make_index_sequence<256>{});
}
template <OpcodeGroup GROUP, typename HandlerOf> constexpr Cpu::PathHandlers handlersOf(HandlerOf handlerOf) {
    return {handlerTable<GROUP, Cpu::Path::CHECKED>(handlerOf),
            handlerTable<GROUP, Cpu::Path::BARE>(handlerOf)};
}

} // namespace engine

template <OpcodeGroup GROUP, Cpu::Path PATH, std::uint8_t OPCODE> void Cpu::executeInGroup() {
    if constexpr (GROUP == OpcodeGroup::DATA_TRANSFER)
        executeDataTransfer<PATH, OPCODE>();
    else if constexpr (GROUP == OpcodeGroup::ALU)
        executeAlu<PATH, OPCODE>();
    else if constexpr (GROUP == OpcodeGroup::ARITHMETIC)
        executeArithmetic<PATH, OPCODE>();
    else if constexpr (GROUP == OpcodeGroup::LOGICAL)
        executeLogical<PATH, OPCODE>();
    else if constexpr (GROUP == OpcodeGroup::BRANCH)
        executeBranch<PATH, OPCODE>();
    else if constexpr (GROUP == OpcodeGroup::STACK_IO_CONTROL)
        executeStackIoControl<PATH, OPCODE>();
    else
        executeUndefined<PATH, OPCODE>();
}

template <OpcodeGroup GROUP> constexpr Cpu::PathHandlers Cpu::groupHandlers() {
    return engine::handlersOf<GROUP>([]<Path PATH, std::uint8_t OPCODE>() -> Handler {
        return [](Cpu& cpu) { cpu.executeInGroup<GROUP, PATH, OPCODE>(); };
    });
}

// The operand access and fetches of Cpu, shared by every instruction group.

// For M, the plain memory cell at hl: the instructions that narrate M use operand and setOperand.
inline std::uint8_t& Cpu::reg(unsigned code) {
    static constexpr std::uint8_t RegisterFile::*REGISTERS[8] = {
        &RegisterFile::b, &RegisterFile::c, &RegisterFile::d, &RegisterFile::e,
        &RegisterFile::h, &RegisterFile::l, nullptr,          &RegisterFile::a};
    if (code == engine::REG_M) return ram[engine::word(h, l)];
    return this->*REGISTERS[code];
}

template <Cpu::Path PATH> bool Cpu::narrating() {
    return PATH == Path::CHECKED && console::narrating();
}

template <Cpu::Path PATH> std::uint8_t Cpu::load(std::uint16_t address) {
    if constexpr (PATH == Path::BARE)
        return ram[address];
    else
        return ram.read(address);
}

template <Cpu::Path PATH> void Cpu::store(std::uint16_t address, std::uint8_t value) {
    if constexpr (PATH == Path::BARE)
        ram.writeCell(address, value);
    else
        ram.write(address, value);
}

template <Cpu::Path PATH> std::uint8_t Cpu::operand(unsigned code) {
    return code == engine::REG_M ? load<PATH>(engine::word(h, l)) : reg(code);
}

template <Cpu::Path PATH> void Cpu::setOperand(unsigned code, std::uint8_t value) {
    if (code == engine::REG_M)
        store<PATH>(engine::word(h, l), value);
    else
        reg(code) = value;
}

// The pair's two registers themselves, not RegisterPair's references to them, so that the
// compiler sees which registers an instruction touches.
inline Cpu::PairOfRegisters Cpu::pair(unsigned code) {
    switch (code) {
    case 0: return {b, c};
    case 1: return {d, e};
    default: return {h, l};
    }
}

// MVI and the immediate instructions: the byte after the opcode.
template <Cpu::Path PATH> std::uint8_t Cpu::fetchByte() {
    ++pc;
    const std::uint8_t value = load<PATH>(pc);
    ++pc;
    return value;
}

// LXI B, D and H: the 8085 stores words low byte first, and these three load each byte straight
// into its register as it arrives.
template <Cpu::Path PATH> void Cpu::fetchPair(PairOfRegisters target) {
    ++pc;
    const std::uint8_t low = load<PATH>(pc);
    ++pc;
    const std::uint8_t high = load<PATH>(pc);
    ++pc;
    target.set(static_cast<std::uint16_t>((high << 8) | low));
}

// Address operands (LXI SP, LDA, STA, LHLD, SHLD, jumps and calls) are the same low-first word in
// memory, but this engine moves pc past the instruction first and reads the high byte before the
// low one, so the narration shows the read of opcode + 2 before that of opcode + 1.
template <Cpu::Path PATH> std::uint16_t Cpu::fetchAddress() {
    const std::uint16_t opcodeAddress = pc;
    pc += 3;
    const std::uint8_t high = load<PATH>(static_cast<std::uint16_t>(opcodeAddress + 2));
    const std::uint8_t low = load<PATH>(static_cast<std::uint16_t>(opcodeAddress + 1));
    return static_cast<std::uint16_t>((high << 8) | low);
}

// The stack grows down: the high byte goes first, to sp - 1, and the low byte to sp - 2, so the
// word lies low byte first in memory like every other 8085 word.
template <Cpu::Path PATH> void Cpu::pushWord(std::uint16_t value) {
    --sp;
    store<PATH>(sp.get(), static_cast<std::uint8_t>(value >> 8));
    --sp;
    store<PATH>(sp.get(), static_cast<std::uint8_t>(value & 0xFF));
}

template <Cpu::Path PATH> std::uint16_t Cpu::popWord() {
    const std::uint8_t low = load<PATH>(sp++);
    const std::uint8_t high = load<PATH>(sp++);
    return static_cast<std::uint16_t>((high << 8) | low);
}

// ccc: 0 NZ, 1 Z, 2 NC, 3 C, 4 PO, 5 PE, 6 P, 7 M. Pairs of codes test one flag, the odd code of
// each pair when it is set.
inline bool Cpu::conditionHolds(unsigned code) const {
    const std::uint8_t tested[4] = {layout->z, layout->cy, layout->p, layout->s};
    const bool flagSet = (flags & tested[code >> 1]) != 0;
    return (code & 1) ? flagSet : !flagSet;
}
