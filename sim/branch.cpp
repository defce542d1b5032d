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

template <Cpu::Path PATH, std::uint8_t OPCODE> void Cpu::executeBranch() {
    constexpr std::uint8_t opcode = OPCODE;
    // 11 ccc 010: Jcc addr. The operand is read whether or not the jump is taken.
    if ((opcode & 0xC7) == 0xC2) {
        const unsigned code = conditionCode(opcode);
        const std::uint16_t target = fetchAddress<PATH>();
        const bool taken = conditionHolds(code);
        if (taken) {
            pc = target;
            chargeTaken(opcode);
        }
        if (!narrating<PATH>()) return;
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
            const std::uint16_t target = fetchAddress<PATH>();
            pushWord<PATH>(pc);
            pc = target;
            chargeTaken(opcode);
            if (narrating<PATH>()) logAccess(condition.callTaken, target, 0, MEMORY);
        } else {
            pc += 3;
            if (narrating<PATH>()) logValue(condition.callSkipped, 0, 0, INFO);
        }
        return;
    }
    // 11 ccc 000: Rcc. RZ narrates nothing; the others narrate whether or not they return.
    if ((opcode & 0xC7) == 0xC0) {
        const unsigned code = conditionCode(opcode);
        if (conditionHolds(code)) {
            pc = popWord<PATH>();
            chargeTaken(opcode);
        } else
            ++pc;
        if (code != CONDITION_Z && narrating<PATH>())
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
            if (narrating<PATH>())
                logAccess("RST " + std::to_string(number) + " ends the program.", pc, 0, INFO);
            return;
        }
        pushWord<PATH>(pc);
        pc = static_cast<std::uint16_t>(opcode & 0x38);
        return;
    }
    switch (opcode) {
    case 0xC3: { // JMP addr
        pc = fetchAddress<PATH>();
        if (narrating<PATH>()) logAccess("JMP executed. Unconditional jump.", pc, 0, MEMORY);
        return;
    }
    case 0xE9: // PCHL
        pc = word(h, l);
        if (narrating<PATH>())
            logValue("PCHL executed. Program Counter set to HL register pair.", static_cast<std::uint8_t>(pc),
                     h, REGISTER);
        return;
    case 0xCD: { // CALL addr: the two reads afterwards only show the bytes just pushed
        const std::uint16_t target = fetchAddress<PATH>();
        pushWord<PATH>(pc);
        pc = target;
        if (!narrating<PATH>()) return;
        const std::uint16_t top = sp.get();
        logDisplay("[MEMORY] CALL executed.\n(low) [SP] - [[SP]]", top, load<PATH>(top), WORD_BYTE);
        const auto next = static_cast<std::uint16_t>(top + 1);
        logDisplay("(high) [SP] - [[SP]]", next, load<PATH>(next), WORD_BYTE);
        return;
    }
    case 0xC9: // RET
        pc = popWord<PATH>();
        if (narrating<PATH>()) logDisplay("RET executed. [PC]: ", pc, 0, WORD_WORD);
        return;
    default: return;
    }
}

constinit const Cpu::PathHandlers Cpu::BRANCH_HANDLERS = groupHandlers<OpcodeGroup::BRANCH>();
