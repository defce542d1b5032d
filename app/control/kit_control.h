#pragma once
// The main loop's side of the trainer kit in the window: the Board choice fitted to the machine,
// the pad's keys pressed, Load at, and the display reported to the Kit tab.

#include "app/control/gui_state.h"
#include "app/control/main_loop.h"
#include "sim/kestrin.h"

// Before the loads of the pass: a board chosen (or none), Load at, the pad's keys.
void takeKitRequests(MainLoopState& loop, GuiState& gui, kestrin& simulator);
// A program was just loaded: on a kit, the monitor starts up and hands over to it as GO does.
void startOnKit(const MainLoopState& loop, kestrin& simulator);
// After the pass: with a board and no program loaded, the monitor is what runs (Play runs it from
// RESET); the display goes into the report.
void reportKit(const MainLoopState& loop, GuiState& gui);
