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

#include <cstdint>
#include <optional>
#include <set>
#include <string>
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
    static constexpr int MIN_SPEED = 1, MAX_SPEED = 1000, DEFAULT_SPEED = 60;

    void pause() {
        paused = true;
        executeAll = false;
    }

    bool paused = true;
    bool executeAll = false;
    int speed = DEFAULT_SPEED;
    // The last run stopped at a breakpoint (until the machine moves again).
    bool stoppedAtBreakpoint = false;
};

// The Register View: the registers as they were before the last executed instruction, so that it
// can show what the instruction changed; none after a load, Reset or Step Back.
struct RegisterView {
    std::optional<RegisterValues> beforeLastInstruction;
};

// The Memory View and the memory editor under the Controls: the address to edit, the "Go to"
// field and the row it is to scroll to in the next frame.
struct MemoryPanel {
    std::int32_t memoryAddress = 0;
    char goToText[5] = "";
    std::optional<int> memoryJumpRow;
    // Submits every row instead of the visible ones: the benchmark's baseline.
    bool memoryViewListsEveryRow = false;
};

// The Console panel: the narration of the run, as the console shows it, and its search.
struct ConsolePanel {
    ConsoleRing lines;
    char search[64] = "";
    // How many lines the panel lists after its search (all lines without one).
    std::size_t linesListed = 0;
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
    // The memory editor's byte, written without narration, as a user's edit is not the program's.
    void writeMemory(std::uint16_t address, std::uint8_t value) { memoryWrites.push_back({address, value}); }
    void setRules(CpuRules chosen) { rules = chosen; }
    void setNarration(bool on) { narration = on; }

    // A panel asked for something the main loop has not yet done.
    bool any() const {
        return run || step || stepBack || resetProgram || reloadProgram || assemble ||
               switchToExtendedSyntax || chosenFile || runTo || !memoryWrites.empty() || rules || narration ||
               openFileDialog || saveFileDialog || saveAsDialog || saveHexDialog || zoom;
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
    std::vector<MemoryWrite> memoryWrites;
    std::optional<CpuRules> rules;
    std::optional<bool> narration;
    // For the window: the open-file and save-file dialogs, and the font zoom (0 undoes it).
    bool openFileDialog = false;
    // Save writes the editor's text to its file again, or asks for one; Save As always asks.
    bool saveFileDialog = false;
    bool saveAsDialog = false;
    // "Save as HEX...": the save-file dialog for the program in memory as Intel HEX.
    bool saveHexDialog = false;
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
    Requests requests;
    // What the window could not do for itself (keep its settings, write to its console), said
    // once above the panels until dismissed.
    std::vector<std::string> windowNotices;
};
