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
    const bool undocumented = ruleSet == CpuRules::INTEL_UNDOCUMENTED;
    const OverflowInputs overflowBefore = undocumented ? overflowInputs(opcode) : OverflowInputs{};
    switch (opcodeGroup(opcode)) {
    case OpcodeGroup::DATA_TRANSFER: executeDataTransfer(opcode); break;
    case OpcodeGroup::ALU: executeAlu(opcode); break;
    case OpcodeGroup::ARITHMETIC: executeArithmetic(opcode); break;
    case OpcodeGroup::LOGICAL: executeLogical(opcode); break;
    case OpcodeGroup::BRANCH: executeBranch(opcode); break;
    case OpcodeGroup::STACK_IO_CONTROL: executeStackIoControl(opcode); break;
    // The 8085 does not define the value: it is reported and pc stays on it.
    case OpcodeGroup::UNDEFINED:
        if (undocumented) {
            executeUndocumented(opcode);
            return;
        }
        if (console::narrating()) narration::line("Unknown Opcode: ", opcode);
        break;
    }
    if (undocumented) setOverflowFlags(opcode, overflowBefore);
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
