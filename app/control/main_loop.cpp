#include "app/control/main_loop.h"

#include "app/control/inspection.h"
#include "app/control/kit_control.h"
#include "app/control/take_requests.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <utility>

#include "asm/disassembler.h"
#include "isa/opcode_grid.h"

namespace {

using Clock = std::chrono::steady_clock;

// The first word of an opcode's mnemonic in the grid, "" for an undefined value.
std::string_view mnemonicWord(std::uint8_t opcode) {
    const std::string_view mnemonic = opcodeMnemonic(opcode);
    return mnemonic.substr(0, mnemonic.find(' '));
}

// CALL, the eight conditional calls (CNZ ... CM) and RST push a return address; RET and the eight
// conditional returns (RNZ ... RM) pop one. The branch group's other words are jumps and PCHL.
bool isCall(std::uint8_t opcode) {
    const std::string_view word = mnemonicWord(opcode);
    return opcodeGroup(opcode) == OpcodeGroup::BRANCH && (word.front() == 'C' || word == "RST");
}

bool isReturn(std::uint8_t opcode) {
    const std::string_view word = mnemonicWord(opcode);
    return opcodeGroup(opcode) == OpcodeGroup::BRANCH && word.front() == 'R' && word != "RST";
}

// The stack grows down, and addresses wrap: SP is above `mark` when it lies less than half the
// address space up from it.
bool stackAbove(std::uint16_t sp, std::uint16_t mark) {
    const auto distance = static_cast<std::uint16_t>(sp - mark);
    return distance != 0 && distance < 0x8000;
}

// Whether the instruction just executed (opcode) ended what Step Over or Step Out waits for.
bool routineReturned(const RunState::RunUntil& until, std::uint8_t opcode, const kestrin& simulator) {
    const std::uint16_t sp = simulator.sp.get();
    if (until.kind == RunState::RunUntil::Kind::RETURN_TO)
        return simulator.pc == until.address && sp == until.stackPointer;
    return isReturn(opcode) && stackAbove(sp, until.stackPointer);
}

// Whether the run's slice is over: its deadline has passed, or input is waiting for a frame.
class SliceEnd {
  public:
    SliceEnd(Clock::time_point deadline, const MainLoopState& loop) : deadline(deadline), loop(loop) {}
    bool reached() {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return true;
        if (!loop.inputWaiting || now < nextPoll) return false;
        nextPoll = now + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(INPUT_POLL_SECONDS));
        byInput = loop.inputWaiting();
        return byInput;
    }
    bool byInput = false;

  private:
    Clock::time_point deadline;
    const MainLoopState& loop;
    Clock::time_point nextPoll = Clock::now();
};

// Executes up to `count` instructions, stopping at HLT, at a stop address (except where the run
// resumes), where Step Over or Step Out is done, or when the slice is over; the clock is read
// once every 64 instructions. Returns how many it executed.
std::uint64_t execute(std::uint64_t count, Clock::time_point deadline, MainLoopState& loop, GuiState& gui,
                      kestrin& simulator, bool resuming) {
    const std::uint64_t before = loop.steps;
    const std::set<std::uint16_t>& breakpoints = gui.program.stopAddresses;
    const std::optional<std::uint16_t> runTo = gui.report.runState.runTo;
    const bool stopsAnywhere = !breakpoints.empty() || runTo;
    SliceEnd slice(deadline, loop);
    for (std::uint64_t i = 0; i < count && canRun(simulator); ++i) {
        if (stopsAnywhere && !(resuming && i == 0) &&
            (runTo == simulator.pc || breakpoints.contains(simulator.pc))) {
            gui.report.run.stoppedAtBreakpoint = runTo != simulator.pc;
            gui.report.runState.pause();
            break;
        }
        gui.report.registersBefore = simulator.values();
        gui.console.lines.beginGroup(true);
        const std::uint8_t opcode = simulator.memory()[simulator.pc];
        simulator.executeNext();
        ++loop.steps;
        if (stopForWatch(gui)) break;
        if (gui.report.runState.runUntil &&
            routineReturned(*gui.report.runState.runUntil, opcode, simulator)) {
            gui.report.runState.pause();
            break;
        }
        if (i % 64 == 63 && slice.reached()) break;
    }
    loop.inputFirst = slice.byInput;
    return loop.steps - before;
}

// The Controls panel's figures for the run under way: how many it executed, and how fast.
void meterRun(MainLoopState& loop, RunFigures& figures, bool resuming, double seconds,
              std::uint64_t executed) {
    if (resuming) {
        figures.runInstructions = 0;
        figures.instructionsPerSecond = 0;
        loop.meterSeconds = 0;
        loop.meterInstructions = 0;
    } else {
        loop.meterSeconds += seconds; // the time since the last pass: its frame included
    }
    figures.runInstructions += executed;
    loop.meterInstructions += executed;
    if (loop.meterSeconds < RATE_METER_SECONDS) return;
    figures.instructionsPerSecond = static_cast<double>(loop.meterInstructions) / loop.meterSeconds;
    loop.meterSeconds = 0;
    loop.meterInstructions = 0;
}

// Full speed until the routine has returned, or a breakpoint or HLT stops the run first.
void runUntil(RunState::RunUntil until, GuiState& gui) {
    gui.report.runState.runUntil = until;
    gui.report.runState.executeAll = true;
    gui.report.runState.paused = false;
}

// A call that is taken (CALL, a conditional call whose condition holds, RST) runs until it has
// returned to the instruction after it; any other instruction is one Step. The call was taken
// when it pushed the address of that next instruction.
void stepOver(Clock::time_point deadline, MainLoopState& loop, GuiState& gui, kestrin& simulator) {
    const std::uint16_t pc = simulator.pc;
    const std::uint16_t sp = simulator.sp.get();
    const std::uint8_t opcode = simulator.memory()[pc];
    const auto next = static_cast<std::uint16_t>(pc + instructionSize(opcode));
    execute(1, deadline, loop, gui, simulator, true);
    gui.report.runState.pause();
    const Memory& memory = simulator.memory();
    const std::uint16_t top = simulator.sp.get();
    const unsigned pushed = memory[top] | memory[static_cast<std::uint16_t>(top + 1)] << 8;
    const bool called = isCall(opcode) && top == static_cast<std::uint16_t>(sp - 2) && pushed == next &&
                        simulator.pc != next && !simulator.isHalted();
    if (!called) return;
    runUntil({RunState::RunUntil::Kind::RETURN_TO, next, sp}, gui);
    execute(UINT64_MAX, deadline, loop, gui, simulator, false);
}

void run(MainLoopState& loop, GuiState& gui, kestrin& simulator, double seconds) {
    const bool loaded = gui.report.program.fileLoaded;
    const bool playing = loaded && !gui.report.runState.paused && canRun(simulator);
    const bool wasHalted = simulator.isHalted();
    const Requests::Run mode =
        gui.report.runState.executeAll ? Requests::Run::EXECUTE_ALL : Requests::Run::PLAY;
    const bool resuming = playing && !loop.wasPlaying;
    const double sliceSeconds = std::exchange(loop.inputFirst, false) ? 0 : loop.sliceSeconds;
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(sliceSeconds));
    if (playing || gui.requests.step || gui.requests.stepBack || gui.requests.stepOver ||
        gui.requests.stepOut) {
        gui.report.run.stoppedAtBreakpoint = false;
        gui.report.watchStop.clear();
    }
    if (std::exchange(gui.requests.stepBack, false) && loaded) {
        machineEdited(gui);
        // The journal restores the machine, not its wiring; the step count follows it back (an
        // edit is no step).
        gui.console.lines.beginGroup(false);
        const bool edit = simulator.undoesEdit();
        if (simulator.stepBack() && !edit && loop.steps > 0) {
            --loop.steps;
            gui.report.inspector.trace.dropNewest();
        }
        gui.report.registersBefore.reset();
        gui.report.runState.pause();
    } else if (std::exchange(gui.requests.step, false) && loaded && canRun(simulator)) {
        execute(1, deadline, loop, gui, simulator, true);
        gui.report.runState.pause();
    } else if (std::exchange(gui.requests.stepOver, false) && loaded && !simulator.isHalted()) {
        stepOver(deadline, loop, gui, simulator);
    } else if (std::exchange(gui.requests.stepOut, false) && loaded && !simulator.isHalted()) {
        // The instruction at hand runs even when it has a breakpoint, as every resumed run does.
        runUntil({RunState::RunUntil::Kind::RETURN_ABOVE, 0, simulator.sp.get()}, gui);
        execute(UINT64_MAX, deadline, loop, gui, simulator, true);
    } else if (playing && gui.controls.unlimited(gui.report.runState)) {
        meterRun(loop, gui.report.run, resuming, seconds,
                 execute(UINT64_MAX, deadline, loop, gui, simulator, resuming));
    } else if (playing) {
        // Play owes speed x seconds instructions; the first is due as soon as Play is pressed. A
        // long stall (the window dragged, say) does not turn into a burst afterwards.
        const double speed = std::clamp(gui.controls.speed, RunControls::MIN_SPEED, RunControls::MAX_SPEED);
        loop.instructionBudget = resuming ? 1.0 : loop.instructionBudget + speed * seconds;
        loop.instructionBudget = std::min(loop.instructionBudget, std::max(1.0, speed / 4));
        const double due = std::floor(loop.instructionBudget + 1e-9);
        loop.instructionBudget = std::max(0.0, loop.instructionBudget - due);
        meterRun(loop, gui.report.run, resuming, seconds,
                 execute(static_cast<std::uint64_t>(due), deadline, loop, gui, simulator, resuming));
    }
    if (!simulator.isHalted())
        loop.runBeforeHalt.reset();
    else if (!wasHalted)
        loop.runBeforeHalt = playing ? std::optional(mode) : std::nullopt;
    if (!canRun(simulator) || !loaded) gui.report.runState.pause();
    loop.wasPlaying = loaded && !gui.report.runState.paused;
}

} // namespace

std::uint16_t markedAddress(const kestrin& simulator) {
    return simulator.isHalted() ? static_cast<std::uint16_t>(simulator.pc - 1) : simulator.pc;
}

InstructionAtHand instructionAtHand(const LoadedProgram& program, const kestrin& simulator) {
    if (!program.fileLoaded) return {};
    const std::uint16_t marked = markedAddress(simulator);
    const std::int32_t index = program.lineAt(marked);
    if (index != LoadedProgram::NO_LINE) {
        const std::string& line = program.fileLines[static_cast<std::size_t>(index)].text;
        return {line.substr(std::min(line.find_first_not_of(" \t"), line.size())), ""};
    }
    char note[48];
    std::snprintf(note, sizeof note, "PC %04X is outside the listed program", marked);
    const Memory& memory = simulator.memory();
    const bool undocumented = simulator.rules() == CpuRules::INTEL_UNDOCUMENTED;
    return {
        disassemble([&memory](std::uint16_t address) { return memory[address]; }, marked, undocumented).text,
        note};
}

void frameTook(MainLoopState& loop, double frameSeconds) {
    loop.sliceSeconds =
        std::clamp(frameSeconds * SLICES_PER_FRAME_TIME, EXECUTE_ALL_SLICE_SECONDS, LONGEST_SLICE_SECONDS);
}

double secondsUntilRunIsDue(const MainLoopState& loop, const GuiState& gui, const kestrin& simulator) {
    const RunControls& controls = gui.controls;
    if (gui.requests != Requests{} || gui.assignment.isChecking()) return 0;
    if (!gui.report.program.fileLoaded || gui.report.runState.paused || simulator.isHalted())
        return std::numeric_limits<double>::infinity();
    if (controls.unlimited(gui.report.runState) || !loop.wasPlaying) return 0;
    const double speed = std::clamp(controls.speed, RunControls::MIN_SPEED, RunControls::MAX_SPEED);
    return std::max(0.0, (1.0 - loop.instructionBudget) / speed);
}

void runControlPass(MainLoopState& loop, GuiState& gui, kestrin& simulator, double seconds) {
    takeRequests(loop, gui, simulator);
    run(loop, gui, simulator, seconds);
    reportKit(loop, gui);
    gui.assignment.advance(AssignmentCheck::SLICE_SECONDS);
    tellNewWarnings(gui);
    LoadedProgram& program = gui.report.program;
    if (!program.fileLoaded) return;
    const std::uint16_t marked = markedAddress(simulator);
    program.currentLine = program.lineAt(marked);
    if (loop.lastMarkedAddress != marked) program.currentLineMoved.raise();
    loop.lastMarkedAddress = marked;
}
