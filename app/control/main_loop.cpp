#include "app/control/main_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <utility>

#include "asm/listing.h"
#include "asm/source_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// Where a failed load is reported: Assemble's under the editor (and the loaded program stays),
// a file's in the File View (and nothing is loaded, as the file's program is not in memory).
enum class Requester { EDITOR, FILE_VIEW };

// A program too large for the memory left fails like any other load: the window, the program in
// memory and the editor's text stay as they were.
LoadOutcome loadWithinMemory(kestrin& simulator, const ProgramSource& source, std::uint16_t start) {
    try {
        return loadSource(simulator, source, start);
    } catch (const std::bad_alloc&) {
        return LoadFailure{
            OUT_OF_MEMORY_MESSAGE, 0, "", "Close other programs, or load a smaller file.", {}, {}};
    }
}

void load(const ProgramSource& source, Requester requester, MainLoopState& loop, GuiState& gui,
          kestrin& simulator) {
    gui.console.lines.beginGroup(false);
    LoadOutcome outcome = loadWithinMemory(simulator, source, loop.startAddress);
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
    // Nothing is lost: the program in memory stays loaded, listed, with its breakpoints, running
    // or paused as it was. The error shows where the student acted.
    if (requester == Requester::EDITOR) {
        gui.editor.editorLineToSelect = failure.lineNumber;
        gui.editor.selectedErrorLine = failure.lineNumber;
        gui.editor.editorError = std::move(failure);
        gui.editor.showAssembledCode = false;
    } else {
        gui.program.failedSource = source; // Reload tries this file again once it is mended
        gui.program.selectedErrorLine = failure.lineNumber;
        gui.program.followErrorLine = true;
        gui.program.fileLoadError = std::move(failure);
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
        gui.program.dismissLoadError();
        loop.steps = 0;
    }
    if (std::exchange(asked.switchToExtendedSyntax, false)) gui.editor.extendedSyntax = true;
    if (std::optional<std::string> path = std::exchange(asked.chosenFile, std::nullopt))
        load(ProgramSource::file(std::move(*path), gui.editor.syntax(), gui.editor.radix()),
             Requester::FILE_VIEW, loop, gui, simulator);
    if (std::exchange(asked.assemble, false))
        load(ProgramSource::editor(gui.editor.codeBuffer, gui.editor.syntax(), gui.editor.radix()),
             Requester::EDITOR, loop, gui, simulator);
    if (std::exchange(asked.reloadProgram, false) && !gui.program.reloadSource().isNone()) {
        // A file is read again as the Extended syntax box and the radix choice are now, so that
        // ticking the box and pressing Reload is all a student needs.
        ProgramSource again = gui.program.reloadSource();
        if (again.kind == ProgramSource::Kind::FILE) {
            again.syntax = gui.editor.syntax();
            again.radix = gui.editor.radix();
        }
        load(again, Requester::FILE_VIEW, loop, gui, simulator);
    }
}

// Executes up to `count` instructions, stopping at HLT, at a stop address (except where the run
// resumes), or when the deadline has passed; the clock is read once every 64 instructions.
void execute(std::uint64_t count, Clock::time_point deadline, MainLoopState& loop, GuiState& gui,
             kestrin& simulator, bool resuming) {
    for (std::uint64_t i = 0; i < count && !simulator.isHalted(); ++i) {
        if (!(resuming && i == 0) && gui.program.stopAddresses.contains(simulator.pc)) {
            gui.controls.stoppedAtBreakpoint = gui.program.runToAddress != simulator.pc;
            gui.controls.pause();
            return;
        }
        gui.registerView.beforeLastInstruction = simulator.values();
        gui.console.lines.beginGroup(true);
        simulator.executeNext();
        ++loop.steps;
        if (i % 64 == 63 && Clock::now() >= deadline) return;
    }
}

void run(MainLoopState& loop, GuiState& gui, kestrin& simulator, double seconds) {
    const bool playing = gui.program.fileLoaded && !gui.controls.paused && !simulator.isHalted();
    const bool resuming = playing && !loop.wasPlaying;
    const Clock::time_point deadline =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(EXECUTE_ALL_SLICE_SECONDS));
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
    } else if (playing && gui.controls.executeAll) {
        execute(UINT64_MAX, deadline, loop, gui, simulator, resuming);
    } else if (playing) {
        // Play owes speed x seconds instructions; the first is due as soon as Play is pressed. A
        // long stall (the window dragged, say) does not turn into a burst afterwards.
        const double speed = std::clamp(gui.controls.speed, RunControls::MIN_SPEED, RunControls::MAX_SPEED);
        loop.instructionBudget = resuming ? 1.0 : loop.instructionBudget + speed * seconds;
        loop.instructionBudget = std::min(loop.instructionBudget, std::max(1.0, speed / 4));
        const double due = std::floor(loop.instructionBudget + 1e-9);
        loop.instructionBudget = std::max(0.0, loop.instructionBudget - due);
        execute(static_cast<std::uint64_t>(due), deadline, loop, gui, simulator, resuming);
    }
    if (simulator.isHalted() || !gui.program.fileLoaded) gui.controls.pause();
    if (gui.controls.paused) gui.program.runStopped();
    loop.wasPlaying = gui.program.fileLoaded && !gui.controls.paused;
}

} // namespace

std::uint16_t markedAddress(const kestrin& simulator) {
    return simulator.isHalted() ? static_cast<std::uint16_t>(simulator.pc - 1) : simulator.pc;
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
