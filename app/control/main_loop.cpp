#include "app/control/main_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "asm/listing.h"
#include "asm/source_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// Where a failed load is reported: Assemble's under the editor (and the loaded program stays),
// a file's in the File View (and nothing is loaded, as the file's program is not in memory).
enum class Requester { EDITOR, FILE_VIEW };

void load(const ProgramSource& source, Requester requester, MainLoopState& loop, GuiState& gui,
          kestrin& simulator) {
    gui.console.lines.beginGroup(false);
    LoadOutcome outcome = loadSource(simulator, source, loop.startAddress);
    if (auto* lines = std::get_if<std::vector<ListedLine>>(&outcome)) {
        // The program starts as the machine does at power-on; memory outside it is kept.
        simulator.reset();
        simulator.setStart(simulator.loadedProgram().startAddress, loop.memoryFileName);
        loop.steps = 0;
        loop.lastMarkedAddress.reset();
        gui.programLoaded(source, std::move(*lines));
        gui.program.warnings = programWarnings(source, simulator.loadedProgram());
        if (requester == Requester::EDITOR) {
            gui.editor.editorError.reset();
            const Assembly& program = simulator.loadedProgram();
            gui.editor.assembledLines = splitLines(listingText(program));
            gui.editor.assembledInstructions = static_cast<int>(
                std::count_if(program.lines.begin(), program.lines.end(),
                              [](const AssembledLine& line) { return !line.bytes.empty(); }));
            gui.editor.showAssembledCode = true;
        }
        return;
    }
    LoadFailure& failure = std::get<LoadFailure>(outcome);
    if (requester == Requester::EDITOR) {
        gui.editor.editorLineToSelect = failure.lineNumber;
        gui.editor.selectedErrorLine = failure.lineNumber;
        gui.editor.editorError = std::move(failure);
        gui.editor.showAssembledCode = false;
    } else {
        simulator.reset();
        gui.unloadProgram();
        // Another file's breakpoints do not carry over to this one.
        if (!source.sameOrigin(gui.program.source)) gui.program.clearBreakpoints();
        gui.program.source = source; // Reload tries this file again once it is mended
        gui.program.selectedErrorLine = failure.lineNumber;
        gui.program.followErrorLine = true;
        gui.program.fileLoadError = std::move(failure);
        loop.steps = 0;
    }
}

// Play, Execute All and Step work on a loaded program; the run ignores them while the machine is
// halted, so that only Reload (or a new program) starts it again.
void changeRun(Requests::Run run, GuiState& gui) {
    RunControls& controls = gui.controls;
    switch (run) {
    case Requests::Run::PLAY:
        if (gui.program.fileLoaded) controls.paused = false;
        break;
    case Requests::Run::PAUSE: controls.pause(); break;
    case Requests::Run::EXECUTE_ALL:
        if (!gui.program.fileLoaded) break;
        controls.executeAll = true;
        controls.paused = false;
        break;
    }
}

// What the panels asked of the machine and the run, as they saw it when they asked: before any
// load of this pass. A byte typed into the memory editor is written without narration.
void takeMachineRequests(GuiState& gui, kestrin& simulator) {
    Requests& asked = gui.requests;
    for (const Requests::MemoryWrite& write : asked.memoryWrites)
        simulator.memory()[write.address] = write.value;
    asked.memoryWrites.clear();
    if (const std::optional<CpuRules> rules = std::exchange(asked.rules, std::nullopt))
        simulator.setRules(*rules);
    if (const std::optional<bool> on = std::exchange(asked.narration, std::nullopt))
        simulator.setNarration(*on);
    if (const std::optional<int> lineNumber = std::exchange(asked.runTo, std::nullopt)) {
        gui.program.setRunTo(*lineNumber);
        changeRun(Requests::Run::EXECUTE_ALL, gui);
    }
    if (const std::optional<Requests::Run> run = std::exchange(asked.run, std::nullopt)) changeRun(*run, gui);
}

void takeRequests(MainLoopState& loop, GuiState& gui, kestrin& simulator) {
    takeMachineRequests(gui, simulator);
    Requests& asked = gui.requests;
    if (std::exchange(asked.resetProgram, false)) {
        gui.console.lines.beginGroup(false);
        gui.program.clearBreakpoints();
        simulator.reset();
        gui.unloadProgram();
        gui.program.source = ProgramSource();
        gui.program.fileLoadError.reset();
        loop.steps = 0;
    }
    if (std::optional<std::string> path = std::exchange(asked.chosenFile, std::nullopt))
        load(ProgramSource::file(std::move(*path), gui.editor.syntax(), gui.editor.radix()),
             Requester::FILE_VIEW, loop, gui, simulator);
    if (std::exchange(asked.assemble, false))
        load(ProgramSource::editor(gui.editor.codeBuffer, gui.editor.syntax(), gui.editor.radix()),
             Requester::EDITOR, loop, gui, simulator);
    if (std::exchange(asked.reloadProgram, false) && !gui.program.source.isNone())
        load(gui.program.source, Requester::FILE_VIEW, loop, gui, simulator);
}

// Executes up to `count` instructions, stopping at HLT, at a stop address (except where the run
// resumes), or when the deadline has passed; the clock is read once every 64 instructions.
// Returns how many it executed.
std::uint64_t execute(std::uint64_t count, Clock::time_point deadline, MainLoopState& loop, GuiState& gui,
                      kestrin& simulator, bool resuming) {
    const std::uint64_t before = loop.steps;
    const bool stopsAnywhere = !gui.program.stopAddresses.empty();
    for (std::uint64_t i = 0; i < count && !simulator.isHalted(); ++i) {
        if (stopsAnywhere && !(resuming && i == 0) && gui.program.stopAddresses.contains(simulator.pc)) {
            gui.controls.stoppedAtBreakpoint = gui.program.runToAddress != simulator.pc;
            gui.controls.pause();
            break;
        }
        gui.registerView.beforeLastInstruction = simulator.values();
        gui.console.lines.beginGroup(true);
        simulator.executeNext();
        ++loop.steps;
        if (i % 64 == 63 && Clock::now() >= deadline) break;
    }
    return loop.steps - before;
}

// The Controls panel's figures for the run under way: how many it executed, and how fast.
void meterRun(MainLoopState& loop, RunControls& controls, bool resuming, double seconds,
              std::uint64_t executed) {
    if (resuming) {
        controls.runInstructions = 0;
        controls.instructionsPerSecond = 0;
        loop.meterSeconds = 0;
        loop.meterInstructions = 0;
    } else {
        loop.meterSeconds += seconds; // the time since the last pass: its frame included
    }
    controls.runInstructions += executed;
    loop.meterInstructions += executed;
    if (loop.meterSeconds < RATE_METER_SECONDS) return;
    controls.instructionsPerSecond = static_cast<double>(loop.meterInstructions) / loop.meterSeconds;
    loop.meterSeconds = 0;
    loop.meterInstructions = 0;
}

void run(MainLoopState& loop, GuiState& gui, kestrin& simulator, double seconds) {
    const bool playing = gui.program.fileLoaded && !gui.controls.paused && !simulator.isHalted();
    const bool resuming = playing && !loop.wasPlaying;
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(loop.sliceSeconds));
    if (playing || gui.requests.step || gui.requests.stepBack) gui.controls.stoppedAtBreakpoint = false;
    if (std::exchange(gui.requests.stepBack, false) && gui.program.fileLoaded) {
        // The journal restores the machine; the step count follows it back.
        gui.console.lines.beginGroup(false);
        if (simulator.stepBack() && loop.steps > 0) --loop.steps;
        gui.registerView.beforeLastInstruction.reset();
        gui.controls.pause();
    } else if (std::exchange(gui.requests.step, false) && gui.program.fileLoaded && !simulator.isHalted()) {
        execute(1, deadline, loop, gui, simulator, true);
        gui.controls.pause();
    } else if (playing && gui.controls.unlimited()) {
        meterRun(loop, gui.controls, resuming, seconds,
                 execute(UINT64_MAX, deadline, loop, gui, simulator, resuming));
    } else if (playing) {
        // Play owes speed x seconds instructions; the first is due as soon as Play is pressed. A
        // long stall (the window dragged, say) does not turn into a burst afterwards.
        const double speed = std::clamp(gui.controls.speed, RunControls::MIN_SPEED, RunControls::MAX_SPEED);
        loop.instructionBudget = resuming ? 1.0 : loop.instructionBudget + speed * seconds;
        loop.instructionBudget = std::min(loop.instructionBudget, std::max(1.0, speed / 4));
        const double due = std::floor(loop.instructionBudget + 1e-9);
        loop.instructionBudget = std::max(0.0, loop.instructionBudget - due);
        meterRun(loop, gui.controls, resuming, seconds,
                 execute(static_cast<std::uint64_t>(due), deadline, loop, gui, simulator, resuming));
    }
    if (simulator.isHalted() || !gui.program.fileLoaded) gui.controls.pause();
    if (gui.controls.paused) gui.program.runStopped();
    loop.wasPlaying = gui.program.fileLoaded && !gui.controls.paused;
}

} // namespace

std::uint16_t markedAddress(const kestrin& simulator) {
    return simulator.isHalted() ? static_cast<std::uint16_t>(simulator.pc - 1) : simulator.pc;
}

void frameTook(MainLoopState& loop, double frameSeconds) {
    loop.sliceSeconds =
        std::clamp(frameSeconds * SLICES_PER_FRAME_TIME, EXECUTE_ALL_SLICE_SECONDS, LONGEST_SLICE_SECONDS);
}

double secondsUntilRunIsDue(const MainLoopState& loop, const GuiState& gui, const kestrin& simulator) {
    const RunControls& controls = gui.controls;
    if (gui.requests.any()) return 0;
    if (!gui.program.fileLoaded || controls.paused || simulator.isHalted())
        return std::numeric_limits<double>::infinity();
    if (controls.unlimited() || !loop.wasPlaying) return 0;
    const double speed = std::clamp(controls.speed, RunControls::MIN_SPEED, RunControls::MAX_SPEED);
    return std::max(0.0, (1.0 - loop.instructionBudget) / speed);
}

void runControlPass(MainLoopState& loop, GuiState& gui, kestrin& simulator, double seconds) {
    takeRequests(loop, gui, simulator);
    run(loop, gui, simulator, seconds);
    ProgramView& program = gui.program;
    if (!program.fileLoaded) return;
    const std::uint16_t marked = markedAddress(simulator);
    program.currentLine = program.lineAt(marked);
    if (loop.lastMarkedAddress != marked) program.followCurrentLine = true;
    loop.lastMarkedAddress = marked;
}
