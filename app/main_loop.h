#pragma once
// One pass of the main loop, split so that its program loading and run control can be driven by
// tests without a window.

#include <cstdint>
#include <string>

#include "app/gui_state.h"
#include "sim/kestrin.h"

struct MainLoopState {
    bool running = true;
    std::string memoryFileName = "memory.csv";
    bool programLoaded = false;
    std::uint16_t startAddress = 0;
};

// Program loading, Reset and Reload requests, and at most one executed instruction; then the
// current line is set to the line whose first byte is at the program counter. A load that fails
// leaves no program loaded and its error on show in the GuiState; nothing of the user's is lost.
void runControlPass(MainLoopState& loop, GuiState& gui, kestrin& simulator);
