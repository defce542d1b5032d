#include "app/control/main_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>

#include "app/control/register_fields.h"
#include "asm/disassembler.h"
#include "asm/listing.h"
#include "asm/source_file.h"
#include "isa/opcode_grid.h"

namespace {

using Clock = std::chrono::steady_clock;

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
        loop.steps = 0;
        loop.lastMarkedAddress.reset();
        gui.programLoaded(source, std::move(*lines));
        gui.program.warnings = programWarnings(simulator.loadedProgram());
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
        controls.runUntil.reset();
        break;
    case Requests::Run::PAUSE: controls.pause(); break;
    case Requests::Run::EXECUTE_ALL:
        if (!gui.program.fileLoaded) break;
        controls.executeAll = true;
        controls.paused = false;
        controls.runUntil.reset();
        break;
    }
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
    gui.registerView.beforeLastInstruction = before;
}

// All 64 KB become 00, the program with them: it is unloaded (Reload writes it again) and the
// machine starts afresh, as after Reset.
void clearMemory(MainLoopState& loop, GuiState& gui, kestrin& simulator) {
    gui.console.lines.beginGroup(false);
    for (std::size_t address = 0; address < simulator.memory().size(); ++address)
        simulator.memory()[address] = 0;
    simulator.reset();
    gui.unloadProgram();
    loop.steps = 0;
    gui.memoryPanel.memoryFileFailed = false;
    gui.memoryPanel.memoryFileMessage = "Memory cleared: all 64 KB are 00";
}

// A memory file read into memory, as kestrin-run --load-memory reads it: each record stores its
// byte, the other bytes keep theirs. A file that cannot be read changes nothing.
void loadMemoryFile(const std::string& path, GuiState& gui, kestrin& simulator) {
    MemoryPanel& panel = gui.memoryPanel;
    gui.console.lines.beginGroup(false);
    try {
        simulator.memory().loadFromFile(path);
        simulator.memoryReplaced();
        panel.memoryFileFailed = false;
        panel.memoryFileMessage = "Loaded the memory file " + path;
    } catch (const MemoryFileError& error) {
        panel.memoryFileFailed = true;
        panel.memoryFileMessage =
            "Cannot load the memory file " + path + " (" + error.what() + "): " + error.cause();
    }
}

// What the panels asked of the machine and the run, as they saw it when they asked: before any
// load of this pass. A byte typed into the memory editor is written without narration; edits of
// bytes and registers are steps that Step Back undoes.
void takeMachineRequests(GuiState& gui, kestrin& simulator) {
    Requests& asked = gui.requests;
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
    if (const std::optional<int> lineNumber = std::exchange(asked.runTo, std::nullopt)) {
        gui.program.setRunTo(*lineNumber);
        changeRun(Requests::Run::EXECUTE_ALL, gui);
    }
    if (const std::optional<Requests::Run> run = std::exchange(asked.run, std::nullopt)) changeRun(*run, gui);
}

// A machine that waits in HLT runs on when an interrupt it takes arrives (under the Intel 8085's
// rules only; otherwise HLT ends the run).
bool canRun(const kestrin& simulator) {
    return !simulator.isHalted() || simulator.interruptWaiting();
}

// An interrupt woke the halted machine: the run it was in goes on, or, when it was stepped into
// the HLT, the interrupt is taken as one step.
void wakeFromHalt(MainLoopState& loop, GuiState& gui, const kestrin& simulator) {
    if (!gui.program.fileLoaded || !simulator.isHalted() || !simulator.interruptWaiting()) return;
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

void takeRequests(MainLoopState& loop, GuiState& gui, kestrin& simulator) {
    takeMachineRequests(gui, simulator);
    takeLabRequests(loop, gui, simulator);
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
bool routineReturned(const RunControls::RunUntil& until, std::uint8_t opcode, const kestrin& simulator) {
    const std::uint16_t sp = simulator.sp.get();
    if (until.kind == RunControls::RunUntil::Kind::RETURN_TO)
        return simulator.pc == until.address && sp == until.stackPointer;
    return isReturn(opcode) && stackAbove(sp, until.stackPointer);
}

// Executes up to `count` instructions, stopping at HLT, at a stop address (except where the run
// resumes), where Step Over or Step Out is done, or when the deadline has passed; the clock is
// read once every 64 instructions. Returns how many it executed.
std::uint64_t execute(std::uint64_t count, Clock::time_point deadline, MainLoopState& loop, GuiState& gui,
                      kestrin& simulator, bool resuming) {
    const std::uint64_t before = loop.steps;
    const bool stopsAnywhere = !gui.program.stopAddresses.empty();
    for (std::uint64_t i = 0; i < count && canRun(simulator); ++i) {
        if (stopsAnywhere && !(resuming && i == 0) && gui.program.stopAddresses.contains(simulator.pc)) {
            gui.controls.stoppedAtBreakpoint = gui.program.runToAddress != simulator.pc;
            gui.controls.pause();
            break;
        }
        gui.registerView.beforeLastInstruction = simulator.values();
        gui.console.lines.beginGroup(true);
        const std::uint8_t opcode = simulator.memory()[simulator.pc];
        simulator.executeNext();
        ++loop.steps;
        if (gui.controls.runUntil && routineReturned(*gui.controls.runUntil, opcode, simulator)) {
            gui.controls.pause();
            break;
        }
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

// Full speed until the routine has returned, or a breakpoint or HLT stops the run first.
void runUntil(RunControls::RunUntil until, GuiState& gui) {
    gui.controls.runUntil = until;
    gui.controls.executeAll = true;
    gui.controls.paused = false;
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
    gui.controls.pause();
    const Memory& memory = simulator.memory();
    const std::uint16_t top = simulator.sp.get();
    const unsigned pushed = memory[top] | memory[static_cast<std::uint16_t>(top + 1)] << 8;
    const bool called = isCall(opcode) && top == static_cast<std::uint16_t>(sp - 2) && pushed == next &&
                        simulator.pc != next && !simulator.isHalted();
    if (!called) return;
    runUntil({RunControls::RunUntil::Kind::RETURN_TO, next, sp}, gui);
    execute(UINT64_MAX, deadline, loop, gui, simulator, false);
}

void run(MainLoopState& loop, GuiState& gui, kestrin& simulator, double seconds) {
    const bool playing = gui.program.fileLoaded && !gui.controls.paused && canRun(simulator);
    const bool wasHalted = simulator.isHalted();
    const Requests::Run mode = gui.controls.executeAll ? Requests::Run::EXECUTE_ALL : Requests::Run::PLAY;
    const bool resuming = playing && !loop.wasPlaying;
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(loop.sliceSeconds));
    if (playing || gui.requests.step || gui.requests.stepBack || gui.requests.stepOver ||
        gui.requests.stepOut)
        gui.controls.stoppedAtBreakpoint = false;
    if (std::exchange(gui.requests.stepBack, false) && gui.program.fileLoaded) {
        // The journal restores the machine, not its wiring; the step count follows it back (an
        // edit is no step).
        gui.console.lines.beginGroup(false);
        const bool edit = simulator.undoesEdit();
        if (simulator.stepBack() && !edit && loop.steps > 0) --loop.steps;
        gui.registerView.beforeLastInstruction.reset();
        gui.controls.pause();
    } else if (std::exchange(gui.requests.step, false) && gui.program.fileLoaded && canRun(simulator)) {
        execute(1, deadline, loop, gui, simulator, true);
        gui.controls.pause();
    } else if (std::exchange(gui.requests.stepOver, false) && gui.program.fileLoaded &&
               !simulator.isHalted()) {
        stepOver(deadline, loop, gui, simulator);
    } else if (std::exchange(gui.requests.stepOut, false) && gui.program.fileLoaded &&
               !simulator.isHalted()) {
        // The instruction at hand runs even when it has a breakpoint, as every resumed run does.
        runUntil({RunControls::RunUntil::Kind::RETURN_ABOVE, 0, simulator.sp.get()}, gui);
        execute(UINT64_MAX, deadline, loop, gui, simulator, true);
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
    if (!simulator.isHalted())
        loop.runBeforeHalt.reset();
    else if (!wasHalted)
        loop.runBeforeHalt = playing ? std::optional(mode) : std::nullopt;
    if (!canRun(simulator) || !gui.program.fileLoaded) gui.controls.pause();
    if (gui.controls.paused) gui.program.runStopped();
    loop.wasPlaying = gui.program.fileLoaded && !gui.controls.paused;
}

} // namespace

std::uint16_t markedAddress(const kestrin& simulator) {
    return simulator.isHalted() ? static_cast<std::uint16_t>(simulator.pc - 1) : simulator.pc;
}

InstructionAtHand instructionAtHand(const ProgramView& program, const kestrin& simulator) {
    if (!program.fileLoaded) return {};
    const std::uint16_t marked = markedAddress(simulator);
    const std::int32_t index = program.lineAt(marked);
    if (index != ProgramView::NO_LINE) {
        const std::string& line = program.fileLines[static_cast<std::size_t>(index)].text;
        return {line.substr(std::min(line.find_first_not_of(" \t"), line.size())), ""};
    }
    char note[48];
    std::snprintf(note, sizeof note, "PC %04X is outside the listed program", marked);
    const Memory& memory = simulator.memory();
    return {disassemble([&memory](std::uint16_t address) { return memory[address]; }, marked).text, note};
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
