// The arithmetic group beside the ALU's (sim/alu.cpp): INR, DCR, INX, DCX, DAD and DAA.

#include "log/console_log.h"
#include "sim/cpu.h"
#include "sim/engine.h"

using namespace engine;

template <Cpu::Path PATH, std::uint8_t OPCODE> void Cpu::executeArithmetic() {
    constexpr std::uint8_t opcode = OPCODE;
    // 00 ddd 100 INR, 00 ddd 101 DCR
    if ((opcode & 0xC6) == 0x04) {
        const unsigned to = destination(opcode);
        const bool decrement = opcode & 1;
        const std::uint8_t v = stepByOne(operand<PATH>(to), decrement);
        setOperand<PATH>(to, v);
        ++pc;
        if (narrating<PATH>()) {
            const std::string text = (decrement ? "DCR " : "INR ") + letter(to) + " executed.";
            if (to == REG_M) logAccess(text, word(h, l), v, MEMORY);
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
        if (narrating<PATH>()) {
            // The byte at the new address is read only to show it.
            logAccess((decrement ? "DCX " : "INX ") + std::string(PAIR_LETTERS[code]) + ": ", value,
                      load<PATH>(value), MEMORY);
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
        if (!narrating<PATH>()) return;
        switch (code) {
        case 0: logDisplay("DAD B executed. [HL] <- [BC]", word(h, l), word(b, c), WORD_WORD); break;
        case 1: logDisplay("DAD D executed. [HL] <- [DE]", word(h, l), word(d, e), WORD_WORD); break;
        case 2: logDisplay("DAD H executed. [HL] <- [HL]", word(h, l), added, WORD_WORD); break;
        default: logDisplay("DAD SP executed.", sp.get(), 0, WORD_WORD); break;
        }
        return;
    }
    switch (opcode) {
    case 0x27: // DAA
        ++pc;
        daa();
        if (narrating<PATH>()) logValue("DAA executed.", a, 0, REGISTER);
        return;
    default: return;
    }
}

constinit const Cpu::PathHandlers Cpu::ARITHMETIC_HANDLERS = groupHandlers<OpcodeGroup::ARITHMETIC>();
