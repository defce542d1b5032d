// The data-transfer group: MOV, MVI, LXI, LDA, STA, LHLD, SHLD, LDAX, STAX and XCHG.
// None of them changes a flag.

#include <array>

#include "log/console_log.h"
#include "sim/cpu.h"
#include "sim/engine.h"

using namespace engine;

namespace {

// "MOV B, C" for every destination and source code, and "MVI B" for every destination.
constexpr auto MOV_TEXTS = [] {
    std::array<std::array<std::array<char, 9>, 8>, 8> texts{};
    for (unsigned to = 0; to < 8; ++to)
        for (unsigned from = 0; from < 8; ++from)
            texts[to][from] = {'M', 'O', 'V', ' ', REGISTER_LETTERS[to], ',', ' ', REGISTER_LETTERS[from], 0};
    return texts;
}();
constexpr auto MVI_TEXTS = [] {
    std::array<std::array<char, 6>, 8> texts{};
    for (unsigned to = 0; to < 8; ++to)
        texts[to] = {'M', 'V', 'I', ' ', REGISTER_LETTERS[to], 0};
    return texts;
}();

} // namespace

template <Cpu::Path PATH, std::uint8_t OPCODE> void Cpu::executeDataTransfer() {
    constexpr std::uint8_t opcode = OPCODE;
    // 01 ddd sss: MOV d, s (01 110 110 is HLT, not MOV M, M). M is read or written through the
    // narrated memory access; MOV M, r narrates at the MEMORY level, the others at REGISTER.
    if ((opcode & 0xC0) == 0x40) {
        const unsigned to = destination(opcode);
        const unsigned from = source(opcode);
        const std::uint8_t v = operand<PATH>(from);
        setOperand<PATH>(to, v);
        ++pc;
        if (narrating<PATH>()) logValue(MOV_TEXTS[to][from].data(), v, v, to == REG_M ? MEMORY : REGISTER);
        return;
    }
    // 00 ddd 110: MVI d, byte
    if ((opcode & 0xC7) == 0x06) {
        const unsigned to = destination(opcode);
        if (to == REG_M) { // MVI M, byte: the cell is written before pc steps past the operand
            ++pc;
            const std::uint8_t v = load<PATH>(pc);
            store<PATH>(word(h, l), v);
            ++pc;
            if (narrating<PATH>()) logAccess("MVI M: ", word(h, l), load<PATH>(word(h, l)), MEMORY);
        } else { // MVI r, byte
            const std::uint8_t v = fetchByte<PATH>();
            reg(to) = v;
            if (narrating<PATH>()) logValue(MVI_TEXTS[to].data(), v, 0, REGISTER);
        }
        return;
    }
    switch (opcode) {
    case 0x01:   // LXI B, word
    case 0x11:   // LXI D, word
    case 0x21: { // LXI H, word
        const unsigned code = pairCode(opcode);
        fetchPair<PATH>(pair(code));
        // The byte now addressed by the pair is read only to show it.
        if (narrating<PATH>())
            logAccess("LXI " + std::string(PAIR_LETTERS[code]) + ": ", pair(code).get(),
                      load<PATH>(pair(code).get()), MEMORY);
        return;
    }
    case 0x31: // LXI SP, word
        sp = fetchAddress<PATH>();
        if (narrating<PATH>())
            logDisplay("LXI SP executed. [SP] - [[SP]]: ", sp.get(), load<PATH>(sp.get()), WORD_BYTE);
        return;
    case 0x3A: { // LDA addr
        const std::uint16_t address = fetchAddress<PATH>();
        a = load<PATH>(address);
        if (narrating<PATH>()) logValue("LDA executed. Loaded value into accumulator.", a, 0, REGISTER);
        return;
    }
    case 0x32: { // STA addr
        const std::uint16_t address = fetchAddress<PATH>();
        store<PATH>(address, a);
        if (narrating<PATH>()) logAccess("STA executed. [ADDR] : ", address, a, MEMORY);
        return;
    }
    case 0x2A: { // LHLD addr
        const std::uint16_t address = fetchAddress<PATH>();
        l = load<PATH>(address);
        h = load<PATH>(static_cast<std::uint16_t>(address + 1));
        if (narrating<PATH>())
            logValue("LHLD executed. Loaded values into H and L registers.", h, l, REGISTER);
        return;
    }
    case 0x22: { // SHLD addr
        const std::uint16_t address = fetchAddress<PATH>();
        const auto next = static_cast<std::uint16_t>(address + 1);
        store<PATH>(address, l);
        store<PATH>(next, h);
        if (narrating<PATH>()) {
            logDisplay("SHLD executed.", address, word(h, l), WORD_BYTE);
            logDisplay("", next, h, WORD_BYTE);
        }
        return;
    }
    case 0x0A:   // LDAX B
    case 0x1A: { // LDAX D
        const unsigned code = pairCode(opcode);
        ++pc;
        a = load<PATH>(pair(code).get());
        if (narrating<PATH>())
            logValue("LDAX " + std::string(PAIR_LETTERS[code]) + " executed. Loaded value into accumulator.",
                     a, 0, REGISTER);
        return;
    }
    case 0x02:   // STAX B
    case 0x12: { // STAX D
        const unsigned code = pairCode(opcode);
        store<PATH>(pair(code).get(), a);
        ++pc;
        if (narrating<PATH>())
            logAccess(code == 0 ? "STAX B executed. [BC] : " : "STAX D executed. [DE] : ", pair(code).get(),
                      a, MEMORY);
        return;
    }
    case 0xEB: { // XCHG
        const std::uint16_t oldHl = word(h, l);
        pair(PAIR_HL).set(word(d, e));
        pair(PAIR_DE).set(oldHl);
        ++pc;
        if (narrating<PATH>()) logDisplay("XCHG executed. [HL] <-> [DE]", word(h, l), word(d, e), WORD_WORD);
        return;
    }
    default: return;
    }
}

constinit const Cpu::PathHandlers Cpu::DATA_TRANSFER_HANDLERS = groupHandlers<OpcodeGroup::DATA_TRANSFER>();
