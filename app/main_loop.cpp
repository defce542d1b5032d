#include "app/main_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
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
    gui.console.beginGroup(false);
    LoadOutcome outcome = loadSource(simulator, source, loop.startAddress);
    if (auto* lines = std::get_if<std::vector<ListedLine>>(&outcome)) {
        // The program starts as the machine does at power-on; memory outside it is kept.
        simulator.reset();
        simulator.setStart(simulator.loadedProgram().startAddress, loop.memoryFileName);
        loop.steps = 0;
        loop.lastMarkedAddress.reset();
        gui.programLoaded(source, std::move(*lines));
        if (requester == Requester::EDITOR) {
            gui.editorError.reset();
            const Assembly& program = simulator.loadedProgram();
            gui.assembledLines = splitLines(listingText(program));
            gui.assembledInstructions = static_cast<int>(
                std::count_if(program.lines.begin(), program.lines.end(),
                              [](const AssembledLine& line) { return !line.bytes.empty(); }));
            gui.showAssembledCode = true;
        }
        return;
    }
    LoadFailure& failure = std::get<LoadFailure>(outcome);
    if (requester == Requester::EDITOR) {
        gui.editorLineToSelect = failure.lineNumber;
        gui.editorError = std::move(failure);
        gui.showAssembledCode = false;
    } else {
        simulator.reset();
        gui.unloadProgram();
        // Another file's breakpoints do not carry over to this one.
        if (!source.sameOrigin(gui.source)) gui.clearBreakpoints();
        gui.source = source; // Reload tries this file again once it is mended
        gui.fileLoadError = std::move(failure);
        loop.steps = 0;
    }
}

void takeRequests(MainLoopState& loop, GuiState& gui, kestrin& simulator) {
    if (std::exchange(gui.resetRequested, false)) {
        gui.console.beginGroup(false);
        gui.clearBreakpoints();
        simulator.reset();
        gui.unloadProgram();
        gui.source = ProgramSource();
        gui.fileLoadError.reset();
        loop.steps = 0;
    }
    if (std::optional<std::string> path = std::exchange(gui.chosenFile, std::nullopt))
        load(ProgramSource::file(std::move(*path), gui.syntax()), Requester::FILE_VIEW, loop, gui, simulator);
    if (std::exchange(gui.assembleRequested, false))
        load(ProgramSource::editor(gui.codeBuffer, gui.syntax()), Requester::EDITOR, loop, gui, simulator);
    if (std::exchange(gui.reloadRequested, false) && !gui.source.isNone())
        load(gui.source, Requester::FILE_VIEW, loop, gui, simulator);
}

GuiState::RegisterSnapshot snapshot(const RegisterFile& r) {
    return {r.a, r.b, r.c, r.d, r.e, r.h, r.l, r.flags, r.sp.get(), r.pc};
}

// Executes up to `count` instructions, stopping at HLT, at a stop address (except where the run
// resumes), or when the deadline has passed; the clock is read once every 64 instructions.
void execute(std::uint64_t count, Clock::time_point deadline, MainLoopState& loop, GuiState& gui,
             kestrin& simulator, bool resuming) {
    for (std::uint64_t i = 0; i < count && !simulator.isHalted(); ++i) {
        if (!(resuming && i == 0) && gui.stopAddresses.contains(simulator.pc)) {
            gui.stoppedAtBreakpoint = gui.runToAddress != simulator.pc;
            gui.pause();
            return;
        }
        gui.beforeLastInstruction = snapshot(simulator);
        gui.console.beginGroup(true);
        simulator.executeNext();
        ++loop.steps;
        if (i % 64 == 63 && Clock::now() >= deadline) return;
    }
}

void run(MainLoopState& loop, GuiState& gui, kestrin& simulator, double seconds) {
    const bool playing = gui.fileLoaded && !gui.paused && !simulator.isHalted();
    const bool resuming = playing && !loop.wasPlaying;
    const Clock::time_point deadline =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(EXECUTE_ALL_SLICE_SECONDS));
    if (playing || gui.stepRequested || gui.stepBackRequested) gui.stoppedAtBreakpoint = false;
    if (std::exchange(gui.stepBackRequested, false) && gui.fileLoaded) {
        // The journal restores the machine; the step count follows it back.
        gui.console.beginGroup(false);
        if (simulator.stepBack() && loop.steps > 0) --loop.steps;
        gui.beforeLastInstruction.reset();
        gui.pause();
    } else if (std::exchange(gui.stepRequested, false) && gui.fileLoaded && !simulator.isHalted()) {
        execute(1, deadline, loop, gui, simulator, true);
        gui.pause();
    } else if (playing && gui.executeAll) {
        execute(UINT64_MAX, deadline, loop, gui, simulator, resuming);
    } else if (playing) {
        // Play owes speed x seconds instructions; the first is due as soon as Play is pressed. A
        // long stall (the window dragged, say) does not turn into a burst afterwards.
        const double speed = std::clamp(gui.speed, GuiState::MIN_SPEED, GuiState::MAX_SPEED);
        loop.instructionBudget = resuming ? 1.0 : loop.instructionBudget + speed * seconds;
        loop.instructionBudget = std::min(loop.instructionBudget, std::max(1.0, speed / 4));
        const double due = std::floor(loop.instructionBudget + 1e-9);
        loop.instructionBudget = std::max(0.0, loop.instructionBudget - due);
        execute(static_cast<std::uint64_t>(due), deadline, loop, gui, simulator, resuming);
    }
    if (simulator.isHalted() || !gui.fileLoaded) gui.pause();
    if (gui.paused) gui.runStopped();
    loop.wasPlaying = gui.fileLoaded && !gui.paused;
}

} // namespace

std::uint16_t markedAddress(const kestrin& simulator) {
    return simulator.isHalted() ? static_cast<std::uint16_t>(simulator.pc - 1) : simulator.pc;
}

void runControlPass(MainLoopState& loop, GuiState& gui, kestrin& simulator, double seconds) {
    takeRequests(loop, gui, simulator);
    run(loop, gui, simulator, seconds);
    if (!gui.fileLoaded) return;
    const std::uint16_t marked = markedAddress(simulator);
    gui.currentLine = gui.lineAt(marked);
    if (loop.lastMarkedAddress != marked) gui.followCurrentLine = true;
    loop.lastMarkedAddress = marked;
}
