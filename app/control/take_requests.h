#pragma once
// The first half of the main loop's pass: what the panels asked of the machine and the run in the
// last frame, carried out in order (a memory byte, the CPU rules, narration, the Lab's wiring,
// Play or Pause, then Reset, a chosen file, Assemble, Reload).

#include "app/control/gui_state.h"
#include "app/control/main_loop.h"
#include "sim/kestrin.h"

void takeRequests(MainLoopState& loop, GuiState& gui, kestrin& simulator);

// A machine that waits in HLT runs on when an interrupt it takes arrives (under the Intel 8085's
// rules only; otherwise HLT ends the run).
bool canRun(const kestrin& simulator);
