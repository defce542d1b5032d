// The logical group beside the ALU's (sim/alu.cpp): the four rotations, CMA, STC and CMC.

#include "log/console_log.h"
#include "sim/cpu.h"
#include "sim/engine.h"

using namespace engine;

template <Cpu::Path PATH, std::uint8_t OPCODE> void Cpu::executeLogical() {
    constexpr std::uint8_t opcode = OPCODE;
    const bool narrate = narrating<PATH>();
    switch (opcode) {
    // This machine's RLC and RRC rotate through the carry (nine bits), while RAL and RAR rotate
    // the accumulator alone and copy the bit that leaves into the carry. The data sheet gives each
    // pair of mnemonics the other behaviour.
    case 0x07: // RLC
        rotateLeft(!intel());
        ++pc;
        if (narrate) logValue("RLC executed. [A]: ", a, 0, REGISTER);
        return;
    case 0x0F: // RRC
        rotateRight(!intel());
        ++pc;
        if (narrate) logValue("RRC executed. [A]: ", a, 0, REGISTER);
        return;
    case 0x17: // RAL
        rotateLeft(intel());
        ++pc;
        if (narrate) logValue("RAL executed. [A]: ", a, 0, REGISTER);
        return;
    case 0x1F: // RAR
        rotateRight(intel());
        ++pc;
        if (narrate) logValue("RAR executed. [A]: ", a, 0, REGISTER);
        return;
    case 0x2F: // CMA
        a = static_cast<std::uint8_t>(~a);
        ++pc;
        if (narrate) logValue("CMA executed.  => [A] : ", a, 0, REGISTER);
        return;
    case 0x37: // STC
        noteFlags(FlagRule::SET_CARRY, FLAG_CY, a, 0, carry(), 0);
        setFlag(flagLayout().cy, true);
        ++pc;
        if (narrate) logValue("STC executed. Carry flag set.", 0, 0, REGISTER);
        return;
    case 0x3F: // CMC
        noteFlags(FlagRule::COMPLEMENT_CARRY, FLAG_CY, a, 0, carry(), 0);
        setFlag(flagLayout().cy, !carry());
        ++pc;
        if (narrate) logValue("CMC executed.", 0, 0, REGISTER);
        return;
    default: return;
    }
}

constinit const Cpu::PathHandlers Cpu::LOGICAL_HANDLERS = groupHandlers<OpcodeGroup::LOGICAL>();

// The bit that leaves goes into the carry; the bit that enters is the old carry (nine-bit
// rotation) or the bit that left (eight-bit rotation).
void Cpu::rotateLeft(bool throughCarry) {
    noteFlags(FlagRule::ROTATE, FLAG_CY, a, 0, carry(), static_cast<std::uint8_t>(a << 1));
    const bool entering = throughCarry ? carry() : (a & 0x80) != 0;
    setFlag(flagLayout().cy, (a & 0x80) != 0);
    a = static_cast<std::uint8_t>((a << 1) | (entering ? 0x01 : 0));
}

void Cpu::rotateRight(bool throughCarry) {
    noteFlags(FlagRule::ROTATE, FLAG_CY, a, 1, carry(), static_cast<std::uint8_t>(a >> 1));
    const bool entering = throughCarry ? carry() : (a & 0x01) != 0;
    setFlag(flagLayout().cy, (a & 0x01) != 0);
    a = static_cast<std::uint8_t>((a >> 1) | (entering ? 0x80 : 0));
}
