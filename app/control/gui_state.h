#pragma once
// Everything the window's panels show and set that does not need a window: one struct per panel,
// and the requests the panels make of the main loop.
//
// Each panel is drawn by its own function in ui/ over its own struct and a read-only view of the
// machine and of the program on show. A panel changes only its own struct; everything else it
// wants (a load, a step, a byte of memory, the CPU rules, narration) it asks for in Requests, and
// the main loop carries that out at the start of its next pass. The main loop alone changes the
// machine.
//
// One rule holds throughout: the File View lists exactly the program in memory that runs. Only
// the main loop loads and unloads programs, and every load either replaces the program, listing
// and all, or changes nothing.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/control/console_ring.h"
#include "app/control/program_source.h"
#include "sim/cpu.h"

// The File View: the program in memory, line by line, the line being executed and the
// breakpoints.
struct ProgramView {
    // No listed line starts at the marked address.
    static constexpr std::int32_t NO_LINE = -1;

    // The listed line whose first byte is at address, or NO_LINE.
    std::int32_t lineAt(std::uint16_t address) const;

    // Breakpoints, by 1-based source line number, so that they keep their lines across Reload.
    // Only a line that holds an instruction (one with an address) takes one.
    bool hasBreakpoint(int lineNumber) const { return breakpointLines.contains(lineNumber); }
    void toggleBreakpoint(int lineNumber);
    void clearBreakpoints();
    // "Run to here" stops before the line's instruction, once.
    void setRunTo(int lineNumber);
    // The run stopped: a "Run to here" target is spent.
    void runStopped();
    // The addresses Play and Execute All stop before: the breakpoint lines' and "Run to here"'s.
    void updateStopAddresses();

    // The program in memory (fileLoaded: there is one) and where it came from.
    bool fileLoaded = false;
    ProgramSource source;
    std::vector<ListedLine> fileLines;
    // What may not mean what the student meant (LDA 5000 for 5000H), shown under the program.
    std::vector<SourceError> warnings;
    // The last Load File or Reload that failed, and what it tried to load. The program in memory
    // (if any) stays loaded, listed and running as it was; while the failure is on show, Reload
    // tries the failed source again, so a file mended on disk comes in with one press.
    std::optional<LoadFailure> fileLoadError;
    ProgramSource failedSource;
    // What Reload loads: the failed source while its failure is on show, else the program's own.
    const ProgramSource& reloadSource() const {
        return fileLoadError && !failedSource.isNone() ? failedSource : source;
    }
    // The failure is put away; Reload means the loaded program again.
    void dismissLoadError() {
        fileLoadError.reset();
        failedSource = ProgramSource();
    }
    // The failing line the File View shows selected among the failed program's lines (the first
    // error's, then the one clicked in the error list), and whether to scroll to it.
    int selectedErrorLine = 0;
    bool followErrorLine = false;
    // What the last "Save as HEX..." did.
    std::string hexSaveMessage;
    bool hexSaveFailed = false;

    // The listed line of the instruction about to execute (of the HLT once halted), and whether
    // the list should scroll to it: only when it moved, so the user may scroll freely.
    std::int32_t currentLine = NO_LINE;
    bool followCurrentLine = false;

    std::set<int> breakpointLines;
    std::optional<std::uint16_t> runToAddress;
    // Execute All and Play stop before an instruction at one of these addresses; the instruction
    // they resume at is always executed.
    std::set<std::uint16_t> stopAddresses;
};

// The code editor and the "Assembled Code" window.
struct CodeEditor {
    // The editor takes text up to this length; a paste that would make it longer is refused.
    static constexpr std::size_t MAX_CODE_LENGTH = 1 << 20;

    // The editor opens without an old error.
    void toggle();
    // The "Extended syntax" checkbox: the syntax that Assemble and Load File read programs in.
    // Kept between runs with the window's settings.
    Syntax syntax() const { return extendedSyntax ? Syntax::EXTENDED : Syntax::STANDARD; }
    // "Numbers without a suffix: decimal | hexadecimal" beside it, for programs written for kits
    // that read every number as hex (LDA 5000 meaning 5000H). Applies and is kept alike.
    NumberRadix radix() const { return hexadecimalNumbers ? NumberRadix::HEXADECIMAL : NumberRadix::DECIMAL; }

    std::string codeBuffer;
    bool extendedSyntax = false;
    bool hexadecimalNumbers = false;
    bool showCodeEditor = false;
    // The listing of the editor's program (address, bytes, source; then its size) and the number
    // of its lines that hold code, shown in "Assembled Code".
    std::vector<std::string> assembledLines;
    int assembledInstructions = 0;
    bool showAssembledCode = false;
    // The last "Assemble" that failed: shown under the editor, its line selected in the text.
    std::optional<LoadFailure> editorError;
    std::int32_t editorLineToSelect = 0;
    // The error whose line was selected last (the first, or the one clicked in the error list).
    int selectedErrorLine = 0;
    bool editorPasteRefused = false;
    // What the last save (Ctrl+S) did, shown under the editor.
    std::string saveMessage;
    bool saveFailed = false;
    // The file the text was last saved to (Ctrl+S writes there again; empty: Save asks where),
    // and the text as it was then: anything else is unsaved.
    std::string filePath;
    std::string savedText;
    bool hasUnsavedText() const { return codeBuffer != savedText; }
};

// The Controls panel: paused, or playing at `speed` instructions per second, or executing all at
// full speed (executeAll). Halted and program-less machines are always paused.
struct RunControls {
    // FULL_SPEED is Play without a limit, as fast as Execute All.
    static constexpr int MIN_SPEED = 1, MAX_SPEED = 1'000'000, DEFAULT_SPEED = 60, FULL_SPEED = 0;
    // The Speed slider's stops, slowest first: a decade in three steps up to 1,000 a second, then
    // a decade a step, then no limit.
    static constexpr int SPEED_STEPS[] = {1,   2,   5,     10,     20,      50,        60,        100,
                                          200, 500, 1'000, 10'000, 100'000, 1'000'000, FULL_SPEED};

    void pause() {
        paused = true;
        executeAll = false;
        runUntil.reset();
    }
    // Play's speed: FULL_SPEED, or a rate clamped to MIN_SPEED..MAX_SPEED.
    void setSpeed(int instructionsPerSecond) {
        speed = instructionsPerSecond == FULL_SPEED ? FULL_SPEED
                                                    : std::clamp(instructionsPerSecond, MIN_SPEED, MAX_SPEED);
    }
    // Running without a limit: Execute All, or Play at full speed.
    bool unlimited() const { return executeAll || speed == FULL_SPEED; }

    // Step Over and Step Out run at full speed, as Execute All does, until the routine they wait
    // for has returned: Step Over until the called routine returns to the instruction after the
    // call (at the stack depth of the call), Step Out until a return takes the stack above where
    // it stood when Step Out was pressed.
    struct RunUntil {
        enum class Kind { RETURN_TO, RETURN_ABOVE };
        Kind kind;
        std::uint16_t address; // RETURN_TO: the instruction after the call
        std::uint16_t stackPointer;
    };

    bool paused = true;
    bool executeAll = false;
    std::optional<RunUntil> runUntil;
    int speed = DEFAULT_SPEED;
    // The last run stopped at a breakpoint (until the machine moves again).
    bool stoppedAtBreakpoint = false;
    // The run under way (reset when it starts): instructions executed, and their rate over the
    // last half second or so.
    std::uint64_t runInstructions = 0;
    double instructionsPerSecond = 0;
};

// The Register View: the registers as they were before the last executed instruction, so that it
// can show what the instruction changed; none after a load, Reset or Step Back.
struct RegisterView {
    std::optional<RegisterValues> beforeLastInstruction;
    // The register being edited in place (an index into REGISTER_FIELDS) and the hex typed so far.
    std::optional<std::size_t> editingField;
    char editText[5] = "";
    bool focusEdit = false;
};

// The Memory View and the memory editor under the Controls: the address to edit, the "Go to"
// field and the row it is to scroll to in the next frame.
struct MemoryPanel {
    std::int32_t memoryAddress = 0;
    char goToText[5] = "";
    std::optional<int> memoryJumpRow;
    // Submits every row instead of the visible ones: the benchmark's baseline.
    bool memoryViewListsEveryRow = false;
    // The byte being edited in place in the Memory View (double-clicked), and the hex typed.
    std::optional<std::uint16_t> editingByte;
    char byteText[3] = "";
    bool focusByte = false;
    // What the last Clear Memory, Load Memory... or Save Memory... did.
    std::string memoryFileMessage;
    bool memoryFileFailed = false;
};

// The Console panel: the narration of the run, as the console shows it, and its search.
struct ConsolePanel {
    ConsoleRing lines;
    char search[64] = "";
    // How many lines the panel lists after its search (all lines without one).
    std::size_t linesListed = 0;
    // The list follows its end until the user scrolls up, and again once they scroll back down,
    // through any resize or zoom. The scroll the list had when last drawn, and the end of its
    // lines and its height when it last followed the end.
    bool followEnd = true;
    float lastScrollY = 0;
    float followedEnd = -1;
    float followedHeight = -1;
};

// The Help menu's instruction reference (F1 opens it at the editor line's mnemonic) and
// File > Examples.
struct HelpPanel {
    void showReferenceFor(std::string mnemonic) {
        showReference = true;
        referenceMnemonic = std::move(mnemonic);
        scrollToMnemonic = !referenceMnemonic.empty();
    }

    bool showReference = false;
    std::string referenceMnemonic;
    bool scrollToMnemonic = false;
    // The folder File > Examples loads from; empty when the examples were not found.
    std::string examplesFolder;
};

// The Lab panel: the lab kit around the machine. What the ports hold, the switches set on input
// ports, SID, the held lines and the stop-at-RST setting are the machine's own (the panel shows
// them from there); this is only what the panel adds: which output ports to show before the
// program writes them, which to show as a seven-segment digit, and the fields for new ports.
struct LabBench {
    std::set<std::uint8_t> pinnedOutputs;
    std::set<std::uint8_t> digitPorts;
    char newInputPort[3] = "";
    char newPinnedPort[3] = "";
    // The output ports the panel lists: every port written and every pinned one, ascending.
    std::vector<std::uint8_t> outputsShown(const PortLatches& ports) const;
};

// What the panels ask of the main loop, carried out at the start of its next pass: first the
// changes to the machine and the run, then Reset, a chosen file, Assemble and Reload, in that
// order. The dialogs and the zoom are the window's own, carried out by its spine.
struct Requests {
    enum class Run { PLAY, PAUSE, EXECUTE_ALL };
    struct MemoryWrite {
        std::uint16_t address;
        std::uint8_t value;
    };
    struct RegisterEdit {
        std::size_t field;
        unsigned value;
    };

    // The buttons of the Controls panel, the code editor and the File View.
    void play() { run = Run::PLAY; }
    void pause() { run = Run::PAUSE; }
    void executeAllPressed() { run = Run::EXECUTE_ALL; }
    // Pressing Step twice before the next pass still means one step.
    void stepPressed() { step = true; }
    void stepBackPressed() { stepBack = true; }
    void reset() { resetProgram = true; }
    void reload() { reloadProgram = true; }
    void assemblePressed() { assemble = true; }
    void chooseFile(std::string path) { chosenFile = std::move(path); }
    // "Load in the extended syntax" beside a failure that the extended syntax would mend: ticks the
    // Extended syntax box, then Reload or Assemble loads the program that way.
    void loadInExtendedSyntax(bool fromEditor) {
        switchToExtendedSyntax = true;
        fromEditor ? assemblePressed() : reload();
    }
    void runToLine(int lineNumber) { runTo = lineNumber; }
    void stepOverPressed() { stepOver = true; }
    void stepOutPressed() { stepOut = true; }
    // A register (an index into REGISTER_FIELDS) set to a new value, between instructions.
    void editRegister(std::size_t field, unsigned value) { registerEdits.push_back({field, value}); }
    // Clear Memory (after the user confirmed), and a memory file to load into memory.
    void clearMemoryConfirmed() { clearMemory = true; }
    void loadMemoryFile(std::string path) { memoryFile = std::move(path); }
    // The memory editor's byte, written without narration, as a user's edit is not the program's.
    void writeMemory(std::uint16_t address, std::uint8_t value) { memoryWrites.push_back({address, value}); }
    void setRules(CpuRules chosen) { rules = chosen; }
    void setNarration(bool on) { narration = on; }
    // The Lab panel: an interrupt line raised until taken, a level line held high or let go, an
    // input port's switches (none: the port is taken off the bench), SID, and RST n ending a run.
    struct InputPort {
        std::uint8_t port;
        std::optional<std::uint8_t> value;
    };
    void raiseInterrupt(InterruptLine line) { raisedLines.push_back(line); }
    void holdLine(InterruptLine line, bool high) { heldLines.push_back({line, high}); }
    void setInputPort(std::uint8_t port, std::optional<std::uint8_t> value) {
        inputPorts.push_back({port, value});
    }
    void setSid(bool high) { sid = high; }
    void setStopAtRestart(std::optional<std::uint8_t> number) { stopAtRestart = number; }

    // A panel asked for something the main loop has not yet done.
    bool any() const {
        return run || step || stepBack || resetProgram || reloadProgram || assemble ||
               switchToExtendedSyntax || chosenFile || runTo || !memoryWrites.empty() || rules || narration ||
               openFileDialog || saveFileDialog || saveAsDialog || saveHexDialog || zoom || stepOver ||
               stepOut || !registerEdits.empty() || clearMemory || memoryFile || loadMemoryDialog ||
               saveMemoryDialog || !raisedLines.empty() || !heldLines.empty() || !inputPorts.empty() || sid ||
               stopAtRestart;
    }

    std::optional<Run> run;
    bool step = false;
    bool stepBack = false;
    bool resetProgram = false;
    bool reloadProgram = false;
    bool assemble = false;
    bool switchToExtendedSyntax = false;
    std::optional<std::string> chosenFile;
    std::optional<int> runTo;
    bool stepOver = false;
    bool stepOut = false;
    std::vector<RegisterEdit> registerEdits;
    bool clearMemory = false;
    std::optional<std::string> memoryFile;
    std::vector<MemoryWrite> memoryWrites;
    std::optional<CpuRules> rules;
    std::optional<bool> narration;
    std::vector<InterruptLine> raisedLines;
    std::vector<std::pair<InterruptLine, bool>> heldLines;
    std::vector<InputPort> inputPorts;
    std::optional<bool> sid;
    std::optional<std::optional<std::uint8_t>> stopAtRestart;
    // For the window: the open-file and save-file dialogs, and the font zoom (0 undoes it).
    bool openFileDialog = false;
    // Save writes the editor's text to its file again, or asks for one; Save As always asks.
    bool saveFileDialog = false;
    bool saveAsDialog = false;
    // "Save as HEX...": the save-file dialog for the program in memory as Intel HEX.
    bool saveHexDialog = false;
    // "Load Memory..." and "Save Memory...": the dialogs for a memory file.
    bool loadMemoryDialog = false;
    bool saveMemoryDialog = false;
    std::optional<float> zoom;
};

// The window's state, panel by panel, and what the panels asked for.
class GuiState {
  public:
    // The run-control side of the rule: what the main loop does with the requests.
    void programLoaded(ProgramSource from, std::vector<ListedLine> lines);
    void unloadProgram();
    // A program loaded or unloaded starts paused, with nothing pending from the run before.
    void forgetRun();

    ProgramView program;
    CodeEditor editor;
    RunControls controls;
    RegisterView registerView;
    MemoryPanel memoryPanel;
    ConsolePanel console;
    HelpPanel help;
    LabBench lab;
    Requests requests;
    // What the window could not do for itself (keep its settings, write to its console), said
    // once above the panels until dismissed.
    std::vector<std::string> windowNotices;
};
