#pragma once
// One pass of the main loop's program loading and run control, split from the window so that
// tests can drive it without one.

#include <cstdint>
#include <functional>
#include <string>

#include "app/control/gui_state.h"
#include "board/kit.h"
#include "sim/kestrin.h"

// While a program runs the window draws at most this many frames a second: enough to follow it,
// little enough to leave the machine's cores to the program and everything else.
inline constexpr double RUNNING_FRAMES_PER_SECOND = 30;
// Execute All (and Play at full speed) gives each pass this much time and then lets the frame be
// drawn: most of each thirtieth of a second goes to the program. Where drawing a frame takes
// long (software rendering on a busy machine) the slice grows, up to a tenth of a second, so that
// frames never take more than a fifth of the run's time.
inline constexpr double EXECUTE_ALL_SLICE_SECONDS = 0.028, LONGEST_SLICE_SECONDS = 0.1;
inline constexpr double SLICES_PER_FRAME_TIME = 4;

struct MainLoopState {
    bool running = true;
    std::string memoryFileName = "memory.csv";
    std::uint16_t startAddress = 0;
    // Instructions executed since the program was loaded or reloaded.
    std::uint64_t steps = 0;
    // Instructions owed to Play at the chosen speed; fractions carry over to the next pass.
    double instructionBudget = 0;
    bool wasPlaying = false;
    // How long Execute All runs in each pass (see EXECUTE_ALL_SLICE_SECONDS).
    double sliceSeconds = EXECUTE_ALL_SLICE_SECONDS;
    // The rate meter of the run under way: time and instructions since its last reading.
    double meterSeconds = 0;
    std::uint64_t meterInstructions = 0;
    // The marked address when the File View last followed it.
    std::optional<std::uint16_t> lastMarkedAddress;
    // The run that the machine was in when it halted (none: it was stepped into the HLT), taken up
    // again when an interrupt wakes it.
    std::optional<Requests::Run> runBeforeHalt;
    // Told how far a long load has got, and asked whether to go on; the window draws its frames
    // from it, so that a long load shows its progress and can be cancelled. Empty: loads just run.
    AssemblyProgress loadProgress;
    // Asked a few hundred times a second while a run fills its slice: whether a key or a mouse
    // button was pressed or let go. Then the slice ends at once, so that the frame that answers
    // it (Pause, F5) comes without waiting for the slice's end. Empty: slices run to their end.
    std::function<bool()> inputWaiting;
    // The last slice ended for waiting input: the next pass runs only a sliver of its own, so that
    // the frame that takes the input is drawn at once.
    bool inputFirst = false;
    // The board on the machine (its keypad is one of the machine's devices), if one was chosen.
    std::optional<Kit> kit;
};

// How often a run in its slice asks whether input is waiting.
inline constexpr double INPUT_POLL_SECONDS = 0.002;

// The Controls panel's instructions per second are read over this long.
inline constexpr double RATE_METER_SECONDS = 0.5;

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
InstructionAtHand instructionAtHand(const LoadedProgram& program, const kestrin& simulator);

// Carries out the requests of the last frame (a memory byte, the CPU rules, narration, Play or
// Pause, then Reset, a chosen file, Assemble, Reload), then runs the machine for this pass: one Step, or Play
// at the chosen speed for `seconds` (the time since the last pass), or Execute All for one slice; then marks
// the current line.
void runControlPass(MainLoopState& loop, GuiState& gui, kestrin& simulator, double seconds);
// The window drew its last frame in frameSeconds: Execute All's slice follows it.
void frameTook(MainLoopState& loop, double frameSeconds);

// How long the main loop may wait (for input) before its next pass is due for the run: 0 while
// the machine runs without a limit, the time until Play's next instruction is due while it plays,
// infinity while nothing runs. The window draws a frame only when a pass is due or input came.
double secondsUntilRunIsDue(const MainLoopState& loop, const GuiState& gui, const kestrin& simulator);
