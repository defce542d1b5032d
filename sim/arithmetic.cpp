// The arithmetic group: ADD, ADC, SUB, SBB and their immediate forms, INR, DCR, INX, DCX, DAD and
// DAA.

#include <iostream>

#include "log/console_log.h"
#include "sim/cpu.h"
#include "sim/engine.h"

using namespace engine;

namespace {

// ADC, ADI and ACI narrate straight to standard output, without a tag.
void narrateAccumulator(std::string_view instruction, std::uint8_t a) {
    static std::string line;
    line.assign(instruction).append(" executed. A = ");
    console::appendHex(line, a);
    line += '\n';
    console::writeOut(line);
    std::cout.setf(std::ios::hex, std::ios::basefield);
}

// Narration of the register forms 10 ooo sss, after the operation; old is a before it and v the
// operand (for M the byte read).
void narrateRegisterArithmetic(unsigned operation, unsigned from, std::uint8_t a, std::uint8_t old,
                               std::uint8_t v, std::uint8_t shown, std::uint16_t hl) {
    const std::string name = letter(from);
    switch (operation) {
    case 0: // ADD
        if (from == REG_M) {
            logAccess("ADD M executed.", hl, v, MEMORY);
            logValue("ADD M executed.", a, v, REGISTER);
        } else {
            logValue("ADD " + name + " executed.", a, from == REG_A ? 0 : v, REGISTER);
        }
        break;
    case 1: narrateAccumulator("ADC " + name, a); break;
    case 2:
        logValue("Reg " + name + ": ", shown, 0, REGISTER);
        logValue("SUB " + name + " executed. [A] <- [A]", a, old, REGISTER);
        break;
    default:
        logValue("Reg " + name + ":", shown, 0, REGISTER);
        logValue("SBB " + name + " executed. [A] <- [A] - [" + name + "] - CY", a, old, REGISTER);
        break;
    }
}

} // namespace

void Cpu::executeArithmetic(std::uint8_t opcode) {
    // 10 000 sss ADD, 10 001 sss ADC, 10 010 sss SUB, 10 011 sss SBB
    if ((opcode & 0xE0) == 0x80) {
        const unsigned operation = (opcode >> 3) & 3;
        const unsigned from = source(opcode);
        const std::uint8_t old = a;
        const std::uint8_t v = operand(from);
        switch (operation) {
        case 0: add8(v); break;
        case 1: adc8(v); break;
        case 2: sub8(v); break;
        default: sbb8(v); break;
        }
        ++pc;
        if (console::narrating()) {
            // The first line of SUB and SBB shows the operand after the instruction: SUB M reads
            // the cell again for it, SBB M shows the byte it subtracted.
            const std::uint8_t shown = from != REG_M ? reg(from) : operation == 2 ? ram.read(hl.get()) : v;
            narrateRegisterArithmetic(operation, from, a, old, v, shown, hl.get());
        }
        return;
    }
    // 00 ddd 100 INR, 00 ddd 101 DCR
    if ((opcode & 0xC6) == 0x04) {
        const unsigned to = destination(opcode);
        const bool decrement = opcode & 1;
        const std::uint8_t v = stepByOne(operand(to), decrement);
        setOperand(to, v);
        ++pc;
        if (console::narrating()) {
            const std::string text = (decrement ? "DCR " : "INR ") + letter(to) + " executed.";
            if (to == REG_M) logAccess(text, hl.get(), v, MEMORY);
            logValue(text, v, 0, REGISTER);
        }
        return;
    }
    // 00 rp0 011 INX, 00 rp1 011 DCX
    if ((opcode & 0xC7) == 0x03) {
        const unsigned code = pairCode(opcode);
        const bool decrement = opcode & 0x08;
        const auto value = static_cast<std::uint16_t>((code == PAIR_SP ? sp.get() : pair(code).get()) +
                                                      (decrement ? -1 : 1));
        if (code == PAIR_SP) // INX SP, DCX SP
            sp = value;
        else // INX B/D/H, DCX B/D/H
            pair(code).set(value);
        // This machine's DCX sets S, Z and P of the 16-bit result; INX, and both under the data
        // sheet's rules, change no flag.
        if (decrement && !intel()) updateSZP16(value, SZP_OF_DECREMENT);
        ++pc;
        if (console::narrating()) {
            // The byte at the new address is read only to show it.
            logAccess((decrement ? "DCX " : "INX ") + std::string(PAIR_LETTERS[code]) + ": ", value,
                      ram.read(value), MEMORY);
            if (code == PAIR_SP && !decrement) logAccess("INX PC: ", pc, 0, MEMORY);
        }
        return;
    }
    // 00 rp1 001: DAD rp
    if ((opcode & 0xCF) == 0x09) {
        const unsigned code = pairCode(opcode);
        const std::uint16_t added = code == PAIR_SP ? sp.get() : pair(code).get();
        dad(added);
        ++pc;
        if (!console::narrating()) return;
        switch (code) {
        case 0: logDisplay("DAD B executed. [HL] <- [BC]", hl.get(), bc.get(), WORD_WORD); break;
        case 1: logDisplay("DAD D executed. [HL] <- [DE]", hl.get(), de.get(), WORD_WORD); break;
        case 2: logDisplay("DAD H executed. [HL] <- [HL]", hl.get(), added, WORD_WORD); break;
        default: logDisplay("DAD SP executed.", sp.get(), 0, WORD_WORD); break;
        }
        return;
    }
    switch (opcode) {
    case 0xC6: // ADI byte
        add8(fetchByte());
        if (console::narrating()) narrateAccumulator("ADI", a);
        return;
    case 0xCE: // ACI byte
        adc8(fetchByte());
        if (console::narrating()) narrateAccumulator("ACI", a);
        return;
    case 0xD6: { // SUI byte
        const std::uint8_t v = fetchByte();
        const std::uint8_t old = a;
        sub8(v);
        if (console::narrating()) {
            logValue("Immediate Value ", v, 0, REGISTER);
            logValue("SUI executed. [A] <- [A]", a, old, REGISTER);
        }
        return;
    }
    case 0xDE: { // SBI byte
        const std::uint8_t v = fetchByte();
        sbb8(v);
        if (console::narrating()) {
            logValue("Immediate Value:", v, 0, REGISTER);
            logValue("SBI executed. [A] <- [A] - value - CY", a, 0, REGISTER);
        }
        return;
    }
    case 0x27: // DAA
        ++pc;
        daa();
        if (console::narrating()) logValue("DAA executed.", a, 0, REGISTER);
        return;
    default: return;
    }
}
