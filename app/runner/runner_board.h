#pragma once
// kestrin-run on a trainer kit (--board): the board fitted to the machine, the pad's keys pressed
// as the program or the monitor waits for them, and the DISPLAY line.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/runner/runner_options.h"
#include "board/kit.h"
#include "sim/kestrin.h"

// The board of --board fitted to the machine; none, with the reason on standard error, when it
// cannot be read or fitted.
std::optional<Kit> fitRunnerBoard(kestrin& machine, const Options& options);

// Where a program without ORG is loaded: --load-at, else the board's user RAM, else 0000H.
std::uint16_t programLoadAddress(const Options& options, const Kit* kit);

struct KitRun {
    std::uint64_t steps = 0;
    bool finished = false; // RST back to the monitor, a HLT nothing wakes, or a wait for a key with none left
};

// Runs until the program ends (as runToHalt does), pressing the next of keys whenever the
// machine waits for a key.
KitRun runOnKit(kestrin& machine, const Kit& kit, const Options& options);
