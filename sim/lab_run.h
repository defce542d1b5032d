#pragma once
// Running a program the way a lab kit runs it: interrupt lines that go high at given moments, and
// a HLT that waits for them. kestrin-run drives it; tests use it directly.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/kestrin.h"

// A line that goes high when the T-state count reaches atTState, and stays high until taken.
struct ScheduledInterrupt {
    InterruptLine line;
    std::uint64_t atTState;
};

// "trap", "7.5", "6.5" or "5.5".
std::optional<InterruptLine> interruptLineNamed(std::string_view name);

// Executes until the machine halts with no scheduled line left that could wake it (or ends at its
// stop RST), or maxSteps steps (instructions and interrupts taken) have run, or the machine's
// watcher asked to stop; returns the steps.
// While halted, the clock jumps ahead to the next line that will be taken, as the processor would
// wait for it; with a chip on the board whose output could wake it, the clock runs on in slices of
// 100 T-states, each counted as a step.
std::uint64_t runToHalt(kestrin& machine, std::uint64_t maxSteps, std::vector<ScheduledInterrupt> schedule);

// "PORTS 80=01 83=83": every port OUT wrote, ascending, with its last value; "PORTS" alone when none.
std::string portsLine(const PortLatches& ports);
