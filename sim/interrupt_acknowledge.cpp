// INTR's acknowledge: the one interrupt whose instruction comes from outside the processor.

#include "log/console_log.h"
#include "sim/cpu.h"
#include "sim/engine.h"

namespace {

constexpr std::uint8_t CALL = 0xCD;
constexpr std::uint8_t RST_0 = 0xC7; // 11 nnn 111: RST n
// INTA as an RST: one opcode cycle of six T-states and the two stack writes.
constexpr std::uint64_t RST_ACKNOWLEDGE_T_STATES = 12;
// INTA as a CALL: the opcode cycle, two more INTA cycles for the address, the two stack writes.
constexpr std::uint64_t CALL_ACKNOWLEDGE_T_STATES = 18;

// The bus holds either a CALL a16 or an RST n; anything else a chip put there is read as the
// RST with the same bits in 11 nnn 111 (the boards here supply nothing else).
std::uint16_t targetOf(const InterruptAcknowledge& answer) {
    if (answer.size == 3 && answer.bytes[0] == CALL)
        return static_cast<std::uint16_t>(answer.bytes[1] | (answer.bytes[2] << 8));
    return static_cast<std::uint16_t>(answer.bytes[0] & 0x38);
}

} // namespace

void Cpu::acknowledgeIntr() {
    InterruptAcknowledge answer;
    if (auto fromChip = board.acknowledge())
        answer = *fromChip;
    else
        answer = {{static_cast<std::uint8_t>(RST_0 | (wiring.intrRestart << 3))}, 1};
    const std::uint16_t target = targetOf(answer);
    if (console::narrating())
        logAccess("INTR interrupt taken. Interrupts disabled, call to:", target, 0, INFO);
    pushWord<Path::CHECKED>(pc);
    pc = target;
    chargeTStates(answer.size == 3 && answer.bytes[0] == CALL ? CALL_ACKNOWLEDGE_T_STATES
                                                              : RST_ACKNOWLEDGE_T_STATES);
}
