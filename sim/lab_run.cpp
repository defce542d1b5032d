#include "sim/lab_run.h"

#include <algorithm>
#include <cstdio>

std::optional<InterruptLine> interruptLineNamed(std::string_view name) {
    for (const InterruptLineFacts& facts : INTERRUPT_LINES)
        if (facts.option == name) return facts.line;
    return std::nullopt;
}

namespace {

// Raises the lines whose moment has come and drops them from the schedule.
void raiseDueLines(kestrin& machine, std::vector<ScheduledInterrupt>& schedule) {
    std::erase_if(schedule, [&](const ScheduledInterrupt& entry) {
        if (entry.atTState > machine.tStates()) return false;
        machine.interrupts.raise(entry.line);
        return true;
    });
}

// The earliest scheduled line that the halted machine would take once it goes high. While halted
// nothing changes IE or the masks, so a line they keep out now never wakes it.
std::optional<std::uint64_t> nextWakeUp(const kestrin& machine,
                                        const std::vector<ScheduledInterrupt>& schedule) {
    std::optional<std::uint64_t> earliest;
    for (const ScheduledInterrupt& entry : schedule) {
        InterruptState raised = machine.interrupts;
        raised.raise(entry.line);
        raised.enableDelay = false;
        if (!raised.next(machine.interruptsEnabled != 0)) continue;
        if (!earliest || entry.atTState < *earliest) earliest = entry.atTState;
    }
    return earliest;
}

} // namespace

std::uint64_t runToHalt(kestrin& machine, std::uint64_t maxSteps, std::vector<ScheduledInterrupt> schedule) {
    std::uint64_t steps = 0;
    for (;;) {
        raiseDueLines(machine, schedule);
        if (machine.isHalted() && !machine.interruptWaiting()) {
            const std::optional<std::uint64_t> wakeUp = nextWakeUp(machine, schedule);
            if (!wakeUp) break;
            machine.idleUntil(*wakeUp);
            continue;
        }
        if (steps >= maxSteps) break;
        machine.executeNext();
        ++steps;
    }
    return steps;
}

std::string portsLine(const PortLatches& ports) {
    std::string line = "PORTS";
    for (std::size_t port = 0; port < ports.outputs.size(); ++port) {
        if (!ports.outputs[port]) continue;
        char entry[8];
        std::snprintf(entry, sizeof entry, " %02X=%02X", static_cast<unsigned>(port),
                      static_cast<unsigned>(*ports.outputs[port]));
        line += entry;
    }
    return line;
}
