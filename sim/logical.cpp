// The logical group: ANA, XRA, ORA, CMP and their immediate forms, the four rotations, CMA, STC
// and CMC.

#include "log/console_log.h"
#include "sim/cpu.h"
#include "sim/engine.h"

using namespace engine;

bool Cpu::executeLogical(std::uint8_t opcode) {
    // 10 100 sss ANA, 10 101 sss XRA, 10 110 sss ORA, 10 111 sss CMP
    if ((opcode & 0xE0) == 0xA0) {
        const unsigned operation = (opcode >> 3) & 3;
        const unsigned from = source(opcode);
        const std::string name = letter(from);
        const std::uint8_t old = a;
        const bool memory = from == REG_M;
        const bool self = from == REG_A;
        const std::uint8_t v = memory ? ram.read(hl.get()) : reg(from);
        switch (operation) {
        case 0: // ANA r, ANA M: M is shown before the operation
            if (memory) logAccess("ANA M executed.", hl.get(), v, MEMORY);
            and8(v);
            ++pc;
            if (self)
                logValue("ANA A executed.", a, 0, REGISTER);
            else
                logValue("ANA " + name + " executed.  => [" + name + "] - [A] : ", v, a, REGISTER);
            break;
        case 1: // XRA r, XRA M
            xor8(v);
            ++pc;
            logDisplay("XRA " + name + " executed. [A] <- [A]", a, old, BYTE_BYTE);
            break;
        case 2: // ORA r, ORA M
            or8(v);
            ++pc;
            if (memory) {
                logAccess("ORA M executed. A |=  memory value.", hl.get(), v, MEMORY);
                logValue("ORA M executed.", a, 0, REGISTER);
            } else if (self) {
                logValue("ORA A executed. A |=  itself.", a, 0, REGISTER);
            } else {
                logValue("ORA " + name + " executed. A |=  register " + name + ".", a, v, REGISTER);
            }
            break;
        default: // CMP r, CMP M: a is not changed
            if (memory) logAccess("CMP M executed.", hl.get(), v, MEMORY);
            cmp8(v);
            ++pc;
            logValue("CMP " + name + " executed.", v, 0, REGISTER);
            break;
        }
        return true;
    }
    switch (opcode) {
    case 0xE6: { // ANI byte: the accumulator is shown before the operation
        const std::uint8_t v = fetchByte();
        logValue("original [A]: ", a, 0, REGISTER);
        and8(v);
        logValue("ANI executed.  => [A] - val : ", a, v, REGISTER);
        return true;
    }
    case 0xEE: { // XRI byte
        const std::uint8_t old = a;
        xor8(fetchByte());
        logDisplay("XRI executed. [A] <- [A]", a, old, BYTE_BYTE);
        return true;
    }
    case 0xF6: { // ORI byte
        const std::uint8_t v = fetchByte();
        or8(v);
        logValue("ORI executed. A |= val.", a, v, REGISTER);
        return true;
    }
    case 0xFE: { // CPI byte
        const std::uint8_t v = fetchByte();
        cmp8(v);
        logValue("CPI executed.", v, 0, MEMORY);
        return true;
    }
    // This machine's RLC and RRC rotate through the carry (nine bits), while RAL and RAR rotate
    // the accumulator alone and copy the bit that leaves into the carry.
    case 0x07: { // RLC
        const bool carryIn = flags & FLAG_CY;
        setFlag(FLAG_CY, a & 0x80);
        a = static_cast<std::uint8_t>((a << 1) | (carryIn ? 0x01 : 0));
        ++pc;
        logValue("RLC executed. [A]: ", a, 0, REGISTER);
        return true;
    }
    case 0x0F: { // RRC
        const bool carryIn = flags & FLAG_CY;
        setFlag(FLAG_CY, a & 0x01);
        a = static_cast<std::uint8_t>((a >> 1) | (carryIn ? 0x80 : 0));
        ++pc;
        logValue("RRC executed. [A]: ", a, 0, REGISTER);
        return true;
    }
    case 0x17: // RAL
        setFlag(FLAG_CY, a & 0x80);
        a = static_cast<std::uint8_t>((a << 1) | (a >> 7));
        ++pc;
        logValue("RAL executed. [A]: ", a, 0, REGISTER);
        return true;
    case 0x1F: // RAR
        setFlag(FLAG_CY, a & 0x01);
        a = static_cast<std::uint8_t>((a >> 1) | (a << 7));
        ++pc;
        logValue("RAR executed. [A]: ", a, 0, REGISTER);
        return true;
    case 0x2F: // CMA
        a = static_cast<std::uint8_t>(~a);
        ++pc;
        logValue("CMA executed.  => [A] : ", a, 0, REGISTER);
        return true;
    case 0x37: // STC
        setFlag(FLAG_CY, true);
        ++pc;
        logValue("STC executed. Carry flag set.", 0, 0, REGISTER);
        return true;
    case 0x3F: // CMC
        setFlag(FLAG_CY, !(flags & FLAG_CY));
        ++pc;
        logValue("CMC executed.", 0, 0, REGISTER);
        return true;
    default: return false;
    }
}
