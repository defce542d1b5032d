#pragma once
// One pass of the main loop's program loading and run control, split from the window so that
// tests can drive it without one.

#include <cstdint>
#include <string>

#include "app/control/gui_state.h"
#include "sim/kestrin.h"

struct MainLoopState {
    bool running = true;
    std::string memoryFileName = "memory.csv";
    std::uint16_t startAddress = 0;
    // Instructions executed since the program was loaded or reloaded.
    std::uint64_t steps = 0;
    // Instructions owed to Play at the chosen speed; fractions carry over to the next pass.
    double instructionBudget = 0;
    bool wasPlaying = false;
    // The marked address when the File View last followed it.
    std::optional<std::uint16_t> lastMarkedAddress;
    // The run that the machine was in when it halted (none: it was stepped into the HLT), taken up
    // again when an interrupt wakes it.
    std::optional<Requests::Run> runBeforeHalt;
};

// Execute All gives each pass this much time and then lets the frame be drawn.
inline constexpr double EXECUTE_ALL_SLICE_SECONDS = 0.012;

// The address of the instruction the user is looking at: the next one to execute, or the HLT
// that stopped the machine (HLT is one byte, and the program counter has already passed it).
std::uint16_t markedAddress(const kestrin& simulator);

// What the Register View says of the instruction at hand: its listed line as written (without
// indentation), or, where no listed line starts at the marked address (a kit's monitor routine,
// bytes left from before), the instruction disassembled from memory and a note saying so:
// "PC 036E is outside the listed program". Both empty while no program is loaded.
struct InstructionAtHand {
    std::string text;
    std::string outsideNote;
};
InstructionAtHand instructionAtHand(const ProgramView& program, const kestrin& simulator);

// Carries out the requests of the last frame (a memory byte, the CPU rules, narration, Play or
// Pause, then Reset, a chosen file, Assemble, Reload), then runs the machine for this pass: one Step, or Play
// at the chosen speed for `seconds` (the time since the last pass), or Execute All for one slice; then marks
// the current line.
void runControlPass(MainLoopState& loop, GuiState& gui, kestrin& simulator, double seconds);
