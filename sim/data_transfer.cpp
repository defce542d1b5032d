// The data-transfer group: MOV, MVI, LXI, LDA, STA, LHLD, SHLD, LDAX, STAX and XCHG.
// None of them changes a flag.

#include "log/console_log.h"
#include "sim/cpu.h"
#include "sim/engine.h"

using namespace engine;

bool Cpu::executeDataTransfer(std::uint8_t opcode) {
    // 01 ddd sss: MOV d, s (01 110 110 is HLT, not MOV M, M)
    if ((opcode & 0xC0) == 0x40 && opcode != 0x76) {
        const unsigned to = destination(opcode);
        const unsigned from = source(opcode);
        const std::string text = "MOV " + letter(to) + ", " + letter(from);
        if (from == REG_M) { // MOV r, M
            const std::uint8_t v = ram.read(hl.get());
            ++pc;
            reg(to) = v;
            logValue(text, reg(to), v, REGISTER);
        } else if (to == REG_M) { // MOV M, r
            ram.write(hl.get(), reg(from));
            ++pc;
            logValue(text, reg(from), reg(from), MEMORY);
        } else { // MOV r1, r2
            reg(to) = reg(from);
            ++pc;
            logValue(text, reg(to), reg(from), REGISTER);
        }
        return true;
    }
    // 00 ddd 110: MVI d, byte
    if ((opcode & 0xC7) == 0x06) {
        const unsigned to = destination(opcode);
        if (to == REG_M) { // MVI M, byte: the cell is written before pc steps past the operand
            ++pc;
            const std::uint8_t v = ram.read(pc);
            ram.write(hl.get(), v);
            ++pc;
            logAccess("MVI M: ", hl.get(), ram.read(hl.get()), MEMORY);
        } else { // MVI r, byte
            const std::uint8_t v = fetchByte();
            reg(to) = v;
            logValue("MVI " + letter(to), v, 0, REGISTER);
        }
        return true;
    }
    switch (opcode) {
    case 0x01:   // LXI B, word
    case 0x11:   // LXI D, word
    case 0x21: { // LXI H, word
        const unsigned code = pairCode(opcode);
        fetchPair(pair(code));
        // The byte now addressed by the pair is read only to show it.
        logAccess("LXI " + std::string(PAIR_LETTERS[code]) + ": ", pair(code).get(),
                  ram.read(pair(code).get()), MEMORY);
        return true;
    }
    case 0x31: // LXI SP, word
        sp = fetchAddress();
        logDisplay("LXI SP executed. [SP] - [[SP]]: ", sp.get(), ram.read(sp.get()), WORD_BYTE);
        return true;
    case 0x3A: { // LDA addr
        const std::uint16_t address = fetchAddress();
        a = ram.read(address);
        logValue("LDA executed. Loaded value into accumulator.", a, 0, REGISTER);
        return true;
    }
    case 0x32: { // STA addr
        const std::uint16_t address = fetchAddress();
        ram.write(address, a);
        logAccess("STA executed. [ADDR] : ", address, a, MEMORY);
        return true;
    }
    case 0x2A: { // LHLD addr
        const std::uint16_t address = fetchAddress();
        l = ram.read(address);
        h = ram.read(static_cast<std::uint16_t>(address + 1));
        logValue("LHLD executed. Loaded values into H and L registers.", h, l, REGISTER);
        return true;
    }
    case 0x22: { // SHLD addr
        const std::uint16_t address = fetchAddress();
        const auto next = static_cast<std::uint16_t>(address + 1);
        ram.write(address, l);
        ram.write(next, h);
        logDisplay("SHLD executed.", address, hl.get(), WORD_BYTE);
        logDisplay("", next, h, WORD_BYTE);
        return true;
    }
    case 0x0A:   // LDAX B
    case 0x1A: { // LDAX D
        const unsigned code = pairCode(opcode);
        ++pc;
        a = ram.read(pair(code).get());
        logValue("LDAX " + std::string(PAIR_LETTERS[code]) + " executed. Loaded value into accumulator.", a,
                 0, REGISTER);
        return true;
    }
    case 0x02:   // STAX B
    case 0x12: { // STAX D
        const unsigned code = pairCode(opcode);
        ram.write(pair(code).get(), a);
        ++pc;
        logAccess(code == 0 ? "STAX B executed. [BC] : " : "STAX D executed. [DE] : ", pair(code).get(), a,
                  MEMORY);
        return true;
    }
    case 0xEB: { // XCHG
        const std::uint16_t oldHl = hl.get();
        hl.set(de.get());
        de.set(oldHl);
        ++pc;
        logDisplay("XCHG executed. [HL] <-> [DE]", hl.get(), de.get(), WORD_WORD);
        return true;
    }
    default: return false;
    }
}
