#include "app/control/take_requests.h"

#include <algorithm>
#include <new>
#include <utility>

#include "app/control/inspection.h"
#include "app/control/kit_control.h"
#include "app/control/lab_devices.h"
#include "app/control/register_fields.h"
#include "asm/listing.h"
#include "asm/source_file.h"

namespace {

// Where a failed load is reported: Assemble's under the editor (and the loaded program stays),
// a file's in the File View (and nothing is loaded, as the file's program is not in memory).
enum class Requester { EDITOR, FILE_VIEW };

// A program too large for the memory left, or a load the user cancelled, fails like any other
// load: the window, the program in memory and the editor's text stay as they were.
LoadOutcome loadWithinMemory(const MainLoopState& loop, kestrin& simulator, const ProgramSource& source) {
    try {
        return loadSource(simulator, source, loop.startAddress, loop.loadProgress);
    } catch (const std::bad_alloc&) {
        return LoadFailure{
            OUT_OF_MEMORY_MESSAGE, 0, "", "Close other programs, or load a smaller file.", {}, {}};
    } catch (const AssemblyCancelled& cancelled) {
        LoadFailure failure{cancelled.what(), 0, "", "", {}, {}};
        failure.cancelled = true;
        return failure;
    }
}

void load(const ProgramSource& source, Requester requester, MainLoopState& loop, GuiState& gui,
          kestrin& simulator) {
    gui.console.lines.beginGroup(false);
    LoadOutcome outcome = loadWithinMemory(loop, simulator, source);
    if (auto* lines = std::get_if<std::vector<ListedLine>>(&outcome)) {
        // The program starts as the machine does at power-on; memory outside it is kept.
        simulator.reset();
        simulator.setStart(simulator.loadedProgram().startAddress, loop.memoryFileName);
        startOnKit(loop, simulator);
        loop.steps = 0;
        loop.lastMarkedAddress.reset();
        gui.programLoaded(source, std::move(*lines));
        gui.report.program.warnings = programWarnings(simulator.loadedProgram());
        inspectProgram(gui, simulator);
        gui.report.inspector.teacher.setGivenAtStart(loop.kit && loop.kit->givesStack());
        if (requester == Requester::EDITOR) {
            AssemblyReport& assembly = gui.report.assembly;
            assembly.editorError.reset();
            const Assembly& program = simulator.loadedProgram();
            assembly.assembledLines = splitLines(listingText(program));
            assembly.assembledInstructions = static_cast<int>(
                std::count_if(program.lines.begin(), program.lines.end(),
                              [](const AssembledLine& line) { return !line.bytes.empty(); }));
            assembly.succeeded.raise();
        }
        return;
    }
    LoadFailure& failure = std::get<LoadFailure>(outcome);
    // Nothing is lost: the program in memory stays loaded, listed, with its breakpoints, running
    // or paused as it was. The error shows where the student acted.
    if (requester == Requester::EDITOR) {
        gui.report.assembly.editorError = std::move(failure);
        ++gui.report.assembly.failures;
        gui.report.assembly.failed.raise();
    } else {
        gui.report.program.failedSource = source; // Reload tries this file again once it is mended
        gui.report.program.fileLoadError = std::move(failure);
        gui.report.program.loadFailures.raise();
    }
}

// Play, Execute All and Step work on a loaded program; the run ignores them while the machine is
// halted, so that only Reload (or a new program) starts it again.
void changeRun(Requests::Run run, GuiState& gui) {
    RunState& state = gui.report.runState;
    switch (run) {
    case Requests::Run::PLAY:
        if (gui.report.program.fileLoaded) state.paused = false;
        state.runUntil.reset();
        break;
    case Requests::Run::PAUSE: state.pause(); break;
    case Requests::Run::EXECUTE_ALL:
        if (!gui.report.program.fileLoaded) break;
        state.executeAll = true;
        state.paused = false;
        state.runUntil.reset();
        break;
    }
}

// "Run to here": Execute All until the line's instruction, once; a line without one runs as
// Execute All.
void runTo(int lineNumber, GuiState& gui) {
    changeRun(Requests::Run::EXECUTE_ALL, gui);
    if (gui.report.runState.paused) return;
    for (const ListedLine& line : gui.report.program.fileLines)
        if (line.number == lineNumber && line.address) gui.report.runState.runTo = line.address;
}

// A register edited in place. The flags byte keeps the bits the rules fix: under the data
// sheet's rules bit 1 reads 1 and bits 5 and 3 read 0.
void editRegister(const Requests::RegisterEdit& edit, GuiState& gui, kestrin& simulator) {
    const RegisterValues before = simulator.values();
    RegisterValues edited = before;
    REGISTER_FIELDS.at(edit.field).write(edited, edit.value);
    const FlagLayout& layout = simulator.flagLayout();
    edited.flags =
        static_cast<std::uint8_t>((edited.flags & (layout.flagBits() | layout.kept)) | layout.alwaysOne);
    simulator.editRegisters(edited);
    gui.report.registersBefore = before;
}

// All 64 KB become 00, the program with them: it is unloaded (Reload writes it again) and the
// machine starts afresh, as after Reset.
void clearMemory(MainLoopState& loop, GuiState& gui, kestrin& simulator) {
    gui.console.lines.beginGroup(false);
    for (std::size_t address = 0; address < simulator.memory().size(); ++address)
        simulator.memory()[address] = 0;
    simulator.reset();
    gui.unloadProgram();
    inspectProgram(gui, simulator);
    loop.steps = 0;
    gui.report.memoryFile.succeeded("Memory cleared: all 64 KB are 00");
}

// A memory file read into memory, as kestrin-run --load-memory reads it: each record stores its
// byte, the other bytes keep theirs. A file that cannot be read changes nothing.
void loadMemoryFile(const std::string& path, GuiState& gui, kestrin& simulator) {
    gui.console.lines.beginGroup(false);
    try {
        simulator.memory().loadFromFile(path);
        simulator.memoryReplaced();
        machineEdited(gui);
        gui.report.memoryFile.succeeded("Loaded the memory file " + path);
        gui.report.loadedMemoryFile = path;
    } catch (const MemoryFileError& error) {
        gui.report.memoryFile.failedWith("Cannot load the memory file " + path + " (" + error.what() +
                                         "): " + error.cause());
    }
}

// What the panels asked of the machine and the run, as they saw it when they asked: before any
// load of this pass. A byte typed into the memory editor is written without narration; edits of
// bytes and registers are steps that Step Back undoes.
void takeMachineRequests(GuiState& gui, kestrin& simulator) {
    Requests& asked = gui.requests;
    if (!asked.memoryWrites.empty() || !asked.registerEdits.empty()) machineEdited(gui);
    for (const Requests::MemoryWrite& write : asked.memoryWrites)
        simulator.editMemory(write.address, write.value);
    asked.memoryWrites.clear();
    for (const Requests::RegisterEdit& edit : asked.registerEdits)
        editRegister(edit, gui, simulator);
    asked.registerEdits.clear();
    if (const std::optional<CpuRules> rules = std::exchange(asked.rules, std::nullopt))
        simulator.setRules(*rules);
    if (const std::optional<bool> on = std::exchange(asked.narration, std::nullopt))
        simulator.setNarration(*on);
    if (const std::optional<int> lineNumber = std::exchange(asked.runTo, std::nullopt))
        runTo(*lineNumber, gui);
    if (const std::optional<Requests::Run> run = std::exchange(asked.run, std::nullopt)) changeRun(*run, gui);
}

// An interrupt woke the halted machine: the run it was in goes on, or, when it was stepped into
// the HLT, the interrupt is taken as one step.
void wakeFromHalt(MainLoopState& loop, GuiState& gui, const kestrin& simulator) {
    if (!gui.report.program.fileLoaded || !simulator.isHalted() || !simulator.interruptWaiting()) return;
    if (loop.runBeforeHalt)
        changeRun(*loop.runBeforeHalt, gui);
    else
        gui.requests.stepPressed();
}

// The Lab panel's wiring: input switches, SID, stop-at-RST and the interrupt lines. The lines
// exist only under the Intel 8085's rules (the machine ignores them otherwise, and the panel greys
// them).
void takeLabRequests(MainLoopState& loop, GuiState& gui, kestrin& simulator) {
    Requests& asked = gui.requests;
    for (const Requests::InputPort& input : asked.inputPorts)
        simulator.setInputPort(input.port, input.value);
    asked.inputPorts.clear();
    if (const auto number = std::exchange(asked.stopAtRestart, std::nullopt))
        simulator.setStopAtRestart(*number);
    if (const std::optional<bool> sid = std::exchange(asked.sid, std::nullopt)) simulator.setSid(*sid);
    const bool linesChanged = !asked.heldLines.empty() || !asked.raisedLines.empty();
    for (const auto& [line, high] : asked.heldLines)
        simulator.hold(line, high);
    for (const InterruptLine line : asked.raisedLines)
        simulator.raise(line);
    asked.heldLines.clear();
    asked.raisedLines.clear();
    if (linesChanged) wakeFromHalt(loop, gui, simulator);
}

// File > Open Assignment and the panel's Check and Stop. Check grades the editor's text as it is
// now, whether or not it was assembled.
void takeAssignmentRequests(GuiState& gui) {
    Requests& asked = gui.requests;
    AssignmentCheck& assignment = gui.assignment;
    if (std::optional<std::string> path = std::exchange(asked.assignmentFile, std::nullopt)) {
        assignment.open(*path);
        if (assignment.isOpen()) gui.editor.showCodeEditor = true; // the task beside the editor
    }
    if (std::exchange(asked.stopCheck, false)) assignment.stop();
    if (std::exchange(asked.check, false)) assignment.start(gui.editor.codeBuffer);
}

} // namespace

bool canRun(const kestrin& simulator) {
    return !simulator.isHalted() || simulator.interruptWaiting();
}

void takeRequests(MainLoopState& loop, GuiState& gui, kestrin& simulator) {
    takeKitRequests(loop, gui, simulator);
    takeInspectionRequests(gui, simulator);
    takeMachineRequests(gui, simulator);
    takeLabRequests(loop, gui, simulator);
    takeDeviceRequests(gui, simulator);
    Requests& asked = gui.requests;
    if (std::exchange(asked.dismissFailure, false)) gui.dismissLoadError();
    if (std::exchange(asked.resetProgram, false)) {
        gui.console.lines.beginGroup(false);
        simulator.reset();
        gui.unloadProgram();
        inspectProgram(gui, simulator);
        gui.report.program.source = ProgramSource();
        gui.dismissLoadError();
        loop.steps = 0;
    }
    if (std::exchange(asked.clearMemory, false)) clearMemory(loop, gui, simulator);
    if (std::optional<std::string> path = std::exchange(asked.memoryFile, std::nullopt))
        loadMemoryFile(*path, gui, simulator);
    if (std::exchange(asked.switchToExtendedSyntax, false)) gui.editor.extendedSyntax = true;
    if (std::optional<std::string> path = std::exchange(asked.chosenFile, std::nullopt))
        load(ProgramSource::file(std::move(*path), gui.editor.syntax(), gui.editor.radix()),
             Requester::FILE_VIEW, loop, gui, simulator);
    if (std::exchange(asked.assemble, false))
        load(ProgramSource::editor(gui.editor.codeBuffer, gui.editor.syntax(), gui.editor.radix()),
             Requester::EDITOR, loop, gui, simulator);
    takeAssignmentRequests(gui);
    if (std::exchange(asked.reloadProgram, false) && !gui.report.program.reloadSource().isNone()) {
        // A file is read again as the Extended syntax box and the radix choice are now, so that
        // ticking the box and pressing Reload is all a student needs.
        ProgramSource again = gui.report.program.reloadSource();
        if (again.kind == ProgramSource::Kind::FILE) {
            again.syntax = gui.editor.syntax();
            again.radix = gui.editor.radix();
        }
        load(again, Requester::FILE_VIEW, loop, gui, simulator);
    }
}
