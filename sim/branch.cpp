// The branch group: JMP and the conditional jumps, PCHL, CALL and the conditional calls, RET and
// the conditional returns, and RST.

#include <string>

#include "log/console_log.h"
#include "sim/cpu.h"
#include "sim/engine.h"

using namespace engine;

namespace {

// The eight conditions in the order of their code ccc, with the texts of the conditional calls.
struct Condition {
    const char* name;
    const char* callTaken;
    const char* callSkipped;
};

constexpr Condition CONDITIONS[8] = {
    {"NZ", "CNZ executed.", "CNZ skipped as Zero flag is set."},
    {"Z", "CZ executed.", "CZ skipped as Zero flag is not set."},
    {"NC", "CNC executed.", "CNC skipped as Carry flag is set."},
    {"C", "CC executed. --> ", "CC skipped as Carry flag is not set."},
    {"PO", "CPO executed.", "CPO skipped as Parity flag is set."},
    {"PE", "CPE executed.", "CPE skipped as Parity flag is not set."},
    {"P", "CP executed.", "CP skipped as Sign flag is set."},
    {"M", "CM executed. --> ", "CM skipped as Sign flag is not set."},
};

constexpr unsigned CONDITION_Z = 1;

} // namespace

void Cpu::executeBranch(std::uint8_t opcode) {
    // 11 ccc 010: Jcc addr. The operand is read whether or not the jump is taken.
    if ((opcode & 0xC7) == 0xC2) {
        const unsigned code = conditionCode(opcode);
        const std::uint16_t target = fetchAddress();
        const bool taken = conditionHolds(code);
        if (taken) {
            pc = target;
            chargeTaken(opcode);
        }
        if (!console::narrating()) return;
        const std::string name = std::string("J") + CONDITIONS[code].name;
        if (taken)
            logAccess(name + " executed. Jump taken.", target, 0, MEMORY);
        else
            logValue(name + " executed. Jump not taken.", 0, 0, INFO);
        return;
    }
    // 11 ccc 100: Ccc addr. A call not taken steps over its operand without reading it.
    if ((opcode & 0xC7) == 0xC4) {
        const Condition& condition = CONDITIONS[conditionCode(opcode)];
        if (conditionHolds(conditionCode(opcode))) {
            const std::uint16_t target = fetchAddress();
            pushWord(pc);
            pc = target;
            chargeTaken(opcode);
            if (console::narrating()) logAccess(condition.callTaken, target, 0, MEMORY);
        } else {
            pc += 3;
            if (console::narrating()) logValue(condition.callSkipped, 0, 0, INFO);
        }
        return;
    }
    // 11 ccc 000: Rcc. RZ narrates nothing; the others narrate whether or not they return.
    if ((opcode & 0xC7) == 0xC0) {
        const unsigned code = conditionCode(opcode);
        if (conditionHolds(code)) {
            pc = popWord();
            chargeTaken(opcode);
        } else
            ++pc;
        if (code != CONDITION_Z && console::narrating())
            logValue(std::string("R") + CONDITIONS[code].name + " executed. [PC]: ",
                     static_cast<std::uint8_t>(pc), 0, MEMORY);
        return;
    }
    // 11 nnn 111: RST n, a one-byte call to address 8 * n. Only its stack writes are narrated.
    if ((opcode & 0xC7) == 0xC7) {
        ++pc;
        const auto number = static_cast<std::uint8_t>((opcode >> 3) & 7);
        if (wiring.stopAtRestart == number) {
            // The kit's monitor would take over here: the program is done for good, unlike at a
            // HLT, which an interrupt ends.
            halted = true;
            endedAtRestart = number;
            if (console::narrating())
                logAccess("RST " + std::to_string(number) + " ends the program.", pc, 0, INFO);
            return;
        }
        pushWord(pc);
        pc = static_cast<std::uint16_t>(opcode & 0x38);
        return;
    }
    switch (opcode) {
    case 0xC3: { // JMP addr
        pc = fetchAddress();
        if (console::narrating()) logAccess("JMP executed. Unconditional jump.", pc, 0, MEMORY);
        return;
    }
    case 0xE9: // PCHL
        pc = hl.get();
        if (console::narrating())
            logValue("PCHL executed. Program Counter set to HL register pair.", static_cast<std::uint8_t>(pc),
                     h, REGISTER);
        return;
    case 0xCD: { // CALL addr: the two reads afterwards only show the bytes just pushed
        const std::uint16_t target = fetchAddress();
        pushWord(pc);
        pc = target;
        if (!console::narrating()) return;
        const std::uint16_t top = sp.get();
        logDisplay("[MEMORY] CALL executed.\n(low) [SP] - [[SP]]", top, ram.read(top), WORD_BYTE);
        const auto next = static_cast<std::uint16_t>(top + 1);
        logDisplay("(high) [SP] - [[SP]]", next, ram.read(next), WORD_BYTE);
        return;
    }
    case 0xC9: // RET
        pc = popWord();
        if (console::narrating()) logDisplay("RET executed. [PC]: ", pc, 0, WORD_WORD);
        return;
    default: return;
    }
}
