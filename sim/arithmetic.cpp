// The arithmetic group: ADD, ADC, SUB, SBB and their immediate forms, INR, DCR, INX, DCX, DAD and
// DAA.

#include <iostream>

#include "log/console_log.h"
#include "sim/cpu.h"
#include "sim/engine.h"

using namespace engine;

namespace {

// ADC, ADI and ACI narrate straight to standard output, without a tag.
void narrateAccumulator(const std::string& text, std::uint8_t a) {
    std::cout << std::hex << text << " executed. A = " << unsigned{a} << std::endl;
}

} // namespace

bool Cpu::executeArithmetic(std::uint8_t opcode) {
    // 10 000 sss ADD, 10 001 sss ADC, 10 010 sss SUB, 10 011 sss SBB
    if ((opcode & 0xE0) == 0x80) {
        const unsigned operation = (opcode >> 3) & 3;
        const unsigned from = source(opcode);
        const std::string name = letter(from);
        const std::uint8_t old = a;
        const bool memory = from == REG_M;
        const std::uint8_t v = memory ? ram.read(hl.get()) : reg(from);
        switch (operation) {
        case 0: // ADD r, ADD M
            add8(v);
            ++pc;
            if (memory) {
                logAccess("ADD M executed.", hl.get(), v, MEMORY);
                logValue("ADD M executed.", a, v, REGISTER);
            } else {
                logValue("ADD " + name + " executed.", a, from == REG_A ? 0 : v, REGISTER);
            }
            break;
        case 1: // ADC r, ADC M
            adc8(v);
            ++pc;
            narrateAccumulator("ADC " + name, a);
            break;
        case 2: // SUB r, SUB M: SUB M reads the cell again to show it
            sub8(v);
            ++pc;
            logValue("Reg " + name + ": ", memory ? ram.read(hl.get()) : reg(from), 0, REGISTER);
            logValue("SUB " + name + " executed. [A] <- [A]", a, old, REGISTER);
            break;
        default: // SBB r, SBB M
            sbb8(v);
            ++pc;
            logValue("Reg " + name + ":", memory ? v : reg(from), 0, REGISTER);
            logValue("SBB " + name + " executed. [A] <- [A] - [" + name + "] - CY", a, old, REGISTER);
            break;
        }
        return true;
    }
    // 00 ddd 100 INR, 00 ddd 101 DCR
    if ((opcode & 0xC6) == 0x04) {
        const unsigned to = destination(opcode);
        const bool decrement = opcode & 1;
        const std::string text = (decrement ? "DCR " : "INR ") + letter(to) + " executed.";
        const int step = decrement ? -1 : 1;
        std::uint8_t v = 0;
        if (to == REG_M) { // INR M, DCR M
            v = static_cast<std::uint8_t>(ram.read(hl.get()) + step);
            ram.write(hl.get(), v);
        } else { // INR r, DCR r
            v = reg(to) = static_cast<std::uint8_t>(reg(to) + step);
        }
        // This machine's INR changes no flag; DCR sets S, Z and P only.
        if (decrement) updateSZP(v, SZP_OF_DECREMENT);
        ++pc;
        if (to == REG_M) logAccess(text, hl.get(), v, MEMORY);
        logValue(text, v, 0, REGISTER);
        return true;
    }
    // 00 rp0 011 INX, 00 rp1 011 DCX
    if ((opcode & 0xC7) == 0x03) {
        const unsigned code = pairCode(opcode);
        const bool decrement = opcode & 0x08;
        const int step = decrement ? -1 : 1;
        std::uint16_t value = 0;
        if (code == PAIR_SP) { // INX SP, DCX SP
            value = static_cast<std::uint16_t>(sp.get() + step);
            sp = value;
        } else { // INX B/D/H, DCX B/D/H
            value = static_cast<std::uint16_t>(pair(code).get() + step);
            pair(code).set(value);
        }
        // DCX sets S, Z and P of the 16-bit result; INX changes no flag.
        if (decrement) updateSZP16(value, SZP_OF_DECREMENT);
        ++pc;
        // The byte at the new address is read only to show it.
        logAccess((decrement ? "DCX " : "INX ") + std::string(PAIR_LETTERS[code]) + ": ", value,
                  ram.read(value), MEMORY);
        if (code == PAIR_SP && !decrement) logAccess("INX PC: ", pc, 0, MEMORY);
        return true;
    }
    // 00 rp1 001: DAD rp
    if ((opcode & 0xCF) == 0x09) {
        switch (pairCode(opcode)) {
        case 0: // DAD B
            dad(bc.get());
            logDisplay("DAD B executed. [HL] <- [BC]", hl.get(), bc.get(), WORD_WORD);
            break;
        case 1: // DAD D
            dad(de.get());
            logDisplay("DAD D executed. [HL] <- [DE]", hl.get(), de.get(), WORD_WORD);
            break;
        case 2: { // DAD H
            const std::uint16_t old = hl.get();
            dad(old);
            logDisplay("DAD H executed. [HL] <- [HL]", hl.get(), old, WORD_WORD);
            break;
        }
        default: // DAD SP
            dad(sp.get());
            logDisplay("DAD SP executed.", sp.get(), 0, WORD_WORD);
            break;
        }
        ++pc;
        return true;
    }
    switch (opcode) {
    case 0xC6: // ADI byte
        add8(fetchByte());
        narrateAccumulator("ADI", a);
        return true;
    case 0xCE: // ACI byte
        adc8(fetchByte());
        narrateAccumulator("ACI", a);
        return true;
    case 0xD6: { // SUI byte
        const std::uint8_t v = fetchByte();
        const std::uint8_t old = a;
        sub8(v);
        logValue("Immediate Value ", v, 0, REGISTER);
        logValue("SUI executed. [A] <- [A]", a, old, REGISTER);
        return true;
    }
    case 0xDE: { // SBI byte
        const std::uint8_t v = fetchByte();
        sbb8(v);
        logValue("Immediate Value:", v, 0, REGISTER);
        logValue("SBI executed. [A] <- [A] - value - CY", a, 0, REGISTER);
        return true;
    }
    case 0x27: // DAA
        ++pc;
        daa();
        logValue("DAA executed.", a, 0, REGISTER);
        return true;
    default: return false;
    }
}
