#include "sim/lab_run.h"

#include <algorithm>
#include <cstdio>

std::optional<InterruptLine> interruptLineNamed(std::string_view name) {
    for (const InterruptLineFacts& facts : INTERRUPT_LINES)
        if (facts.option == name) return facts.line;
    return std::nullopt;
}

namespace {

// The schedule in the order its lines go high, read from the front: each step costs one
// comparison however many lines are still to come.
class InterruptQueue {
  public:
    explicit InterruptQueue(std::vector<ScheduledInterrupt> schedule) : entries(std::move(schedule)) {
        std::stable_sort(
            entries.begin(), entries.end(),
            [](const ScheduledInterrupt& x, const ScheduledInterrupt& y) { return x.atTState < y.atTState; });
    }

    // Raises the lines whose moment has come.
    void raiseDue(kestrin& machine) {
        while (due < entries.size() && entries[due].atTState <= machine.tStates())
            machine.raise(entries[due++].line);
    }

    // The earliest line still to come that the halted machine would take once it goes high. While
    // halted nothing changes IE or the masks, so a line they keep out now never wakes it.
    std::optional<std::uint64_t> nextWakeUp(const kestrin& machine) const {
        if (machine.endedAtRestart || !isIntel8085Chip(machine.rules())) return std::nullopt;
        for (std::size_t i = due; i < entries.size(); ++i) {
            InterruptState raised = machine.interrupts;
            raised.raise(entries[i].line);
            raised.enableDelay = false;
            if (raised.next(machine.interruptsEnabled != 0, machine.interruptPins()))
                return entries[i].atTState;
        }
        return std::nullopt;
    }

    // Lines still to go high.
    bool pending() const { return due < entries.size(); }

  private:
    std::vector<ScheduledInterrupt> entries;
    std::size_t due = 0; // the entries before it are raised
};

// A halted processor waiting for a chip: the T-states of one step of the wait.
constexpr std::uint64_t IDLE_SLICE_T_STATES = 100;

bool deviceMayWake(const kestrin& machine) {
    return !machine.endedAtRestart && machine.rules() == CpuRules::INTEL_8085 &&
           machine.devices().canWake(machine.interruptsEnabled != 0);
}

} // namespace

std::uint64_t runToHalt(kestrin& machine, std::uint64_t maxSteps, std::vector<ScheduledInterrupt> schedule) {
    InterruptQueue queue(std::move(schedule));
    std::uint64_t steps = 0;
    for (;;) {
        queue.raiseDue(machine);
        if (machine.isHalted() && !machine.interruptWaiting()) {
            const std::optional<std::uint64_t> wakeUp = queue.nextWakeUp(machine);
            if (wakeUp) {
                machine.idleUntil(*wakeUp);
                continue;
            }
            // A chip's output may yet wake the processor (a timer's OUT): the clock runs on in
            // slices, each counted as a step, so that a wait that never ends meets the limit.
            if (!deviceMayWake(machine) || steps >= maxSteps) break;
            machine.idleUntil(machine.tStates() + IDLE_SLICE_T_STATES);
            ++steps;
            continue;
        }
        if (steps >= maxSteps) break;
        if (machine.isHalted() || queue.pending() || machine.observing()) {
            machine.executeNext();
            ++steps;
            if (machine.stopRequested()) break; // a watchpoint or an endless loop
        } else { // nothing scheduled any more: a run of instructions up to the next HLT
            steps += machine.run(maxSteps - steps).steps;
        }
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
