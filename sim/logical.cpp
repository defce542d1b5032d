// The logical group: ANA, XRA, ORA, CMP and their immediate forms, the four rotations, CMA, STC
// and CMC.

#include "log/console_log.h"
#include "sim/cpu.h"
#include "sim/engine.h"

using namespace engine;

namespace {

// Narration of the register forms 10 ooo sss after the operation; old is a before it and v the
// operand (for M the byte read).
void narrateRegisterLogical(unsigned operation, unsigned from, std::uint8_t a, std::uint8_t old,
                            std::uint8_t v) {
    const std::string name = letter(from);
    const bool self = from == REG_A;
    switch (operation) {
    case 0: // ANA
        if (self)
            logValue("ANA A executed.", a, 0, REGISTER);
        else
            logValue("ANA " + name + " executed.  => [" + name + "] - [A] : ", v, a, REGISTER);
        break;
    case 1: logDisplay("XRA " + name + " executed. [A] <- [A]", a, old, BYTE_BYTE); break;
    case 2:                  // ORA
        if (from == REG_M) { // after the address line that executeLogical writes
            logValue("ORA M executed.", a, 0, REGISTER);
        } else if (self) {
            logValue("ORA A executed. A |=  itself.", a, 0, REGISTER);
        } else {
            logValue("ORA " + name + " executed. A |=  register " + name + ".", a, v, REGISTER);
        }
        break;
    default: logValue("CMP " + name + " executed.", v, 0, REGISTER); break;
    }
}

} // namespace

void Cpu::executeLogical(std::uint8_t opcode) {
    // 10 100 sss ANA, 10 101 sss XRA, 10 110 sss ORA, 10 111 sss CMP
    if ((opcode & 0xE0) == 0xA0) {
        const unsigned operation = (opcode >> 3) & 3;
        const unsigned from = source(opcode);
        const std::uint8_t old = a;
        const std::uint8_t v = operand(from);
        const bool narrate = console::narrating();
        // ANA M and CMP M show their memory operand before the operation, ORA M after it.
        if (narrate && from == REG_M && (operation == 0 || operation == 3))
            logAccess(operation == 0 ? "ANA M executed." : "CMP M executed.", hl.get(), v, MEMORY);
        switch (operation) {
        case 0: and8(v); break;
        case 1: xor8(v); break;
        case 2: or8(v); break;
        default: cmp8(v); break;
        }
        ++pc;
        if (!narrate) return;
        if (from == REG_M && operation == 2)
            logAccess("ORA M executed. A |=  memory value.", hl.get(), v, MEMORY);
        narrateRegisterLogical(operation, from, a, old, v);
        return;
    }
    const bool narrate = console::narrating();
    switch (opcode) {
    case 0xE6: { // ANI byte: the accumulator is shown before the operation
        const std::uint8_t v = fetchByte();
        if (narrate) logValue("original [A]: ", a, 0, REGISTER);
        and8(v);
        if (narrate) logValue("ANI executed.  => [A] - val : ", a, v, REGISTER);
        return;
    }
    case 0xEE: { // XRI byte
        const std::uint8_t old = a;
        xor8(fetchByte());
        if (narrate) logDisplay("XRI executed. [A] <- [A]", a, old, BYTE_BYTE);
        return;
    }
    case 0xF6: { // ORI byte
        const std::uint8_t v = fetchByte();
        or8(v);
        if (narrate) logValue("ORI executed. A |= val.", a, v, REGISTER);
        return;
    }
    case 0xFE: { // CPI byte
        const std::uint8_t v = fetchByte();
        cmp8(v);
        if (narrate) logValue("CPI executed.", v, 0, MEMORY);
        return;
    }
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
