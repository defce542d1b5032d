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
    if (ruleSet != CpuRules::INTEL_UNDOCUMENTED) {
        checkedHandlers[opcode](*this);
        return;
    }
    // The undocumented instructions sit on the grid's gaps, and V and K follow the arithmetic of
    // every documented one.
    if (OPCODE_GROUPS[opcode] == OpcodeGroup::UNDEFINED) {
        executeUndocumented(opcode);
        return;
    }
    const OverflowInputs overflowBefore = overflowInputs(opcode);
    checkedHandlers[opcode](*this);
    setOverflowFlags(opcode, overflowBefore);
}

// executeNext for a quiet machine without journal, devices or interrupt lines, without asking
// about any of them: the opcode is read from its cell and its handler takes the BARE path. A run
// over all of memory does not ask where pc is either.
std::uint64_t Cpu::runBare(std::uint64_t maxSteps, CodeRange range, std::uint16_t& lastPc) {
    std::uint64_t steps = 0;
    std::uint16_t last = lastPc;
    const auto runWhile = [&](auto mayExecuteAt) {
        while (steps < maxSteps && !halted && mayExecuteAt(pc)) {
            ram.forgetWrites();
            last = pc;
            const std::uint8_t opcode = ram[pc];
            chargeTStates(INSTRUCTION_TIMINGS[opcode].tStates);
            note = FlagNote{opcode, FlagRule::NONE};
            bareHandlers[opcode](*this);
            ++steps;
        }
    };
    if (range.count >= Memory::SIZE)
        runWhile([](std::uint16_t) { return true; });
    else
        runWhile([range](std::uint16_t address) { return range.holds(address); });
    lastPc = last;
    return steps;
}

// The 8085 does not define the value: it is reported and pc stays on it.
template <Cpu::Path PATH, std::uint8_t OPCODE> void Cpu::executeUndefined() {
    if (narrating<PATH>()) narration::line("Unknown Opcode: ", OPCODE);
}

// Every opcode's handlers, from the tables of the group the grid gives it.
const Cpu::PathHandlers& Cpu::handlers() {
    static constexpr PathHandlers UNDEFINED_HANDLERS = groupHandlers<OpcodeGroup::UNDEFINED>();
    static const PathHandlers joined = [] {
        PathHandlers tables{};
        for (unsigned opcode = 0; opcode < 256; ++opcode) {
            const PathHandlers* group = nullptr;
            switch (OPCODE_GROUPS[opcode]) {
            case OpcodeGroup::UNDEFINED: group = &UNDEFINED_HANDLERS; break;
            case OpcodeGroup::DATA_TRANSFER: group = &DATA_TRANSFER_HANDLERS; break;
            case OpcodeGroup::ALU: group = &ALU_HANDLERS; break;
            case OpcodeGroup::ARITHMETIC: group = &ARITHMETIC_HANDLERS; break;
            case OpcodeGroup::LOGICAL: group = &LOGICAL_HANDLERS; break;
            case OpcodeGroup::BRANCH: group = &BRANCH_HANDLERS; break;
            case OpcodeGroup::STACK_IO_CONTROL: group = &STACK_IO_CONTROL_HANDLERS; break;
            }
            for (std::size_t path = 0; path < tables.size(); ++path)
                tables[path][opcode] = (*group)[path][opcode];
        }
        return tables;
    }();
    return joined;
}

const FlagLayout& Cpu::layoutOf(CpuRules rules) {
    if (rules == CpuRules::INTEL_UNDOCUMENTED) return UNDOCUMENTED_FLAGS;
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
