#pragma once
// Everything the window's panels show and set that does not need a window: one struct per panel
// with what the panel edits, the main loop's report (app/control/loop_report.h) and the requests
// (app/control/requests.h).
//
// Each panel is drawn by its own function in ui/ over its own struct, the report and the machine,
// both read-only. A panel changes only its own struct; everything else it wants (a load, a step, a
// byte of memory, the CPU rules, narration) it asks for in Requests, and the main loop carries that
// out at the start of its next pass. The main loop alone changes the machine and writes the report.
//
// A panel whose choices are kept between runs reads and writes its own lines of the settings file
// ("Key=value", app/control/panel_settings.cpp): readSetting takes one line and skips any that is
// not its own or holds a value out of range; what the panel shows from the machine (the CPU rules,
// the Lab's switches) is read back as requests and written from the machine.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/control/assignment_check.h"
#include "app/control/console_ring.h"
#include "app/control/kit_panel.h"
#include "app/control/loop_report.h"
#include "app/control/program_source.h"
#include "app/control/requests.h"
#include "sim/cpu.h"

class kestrin;

// The File View: the breakpoints and run-to target on the program's lines, and where its lists
// scroll to. The program itself is the report's (LoadedProgram).
struct ProgramView {
    static constexpr std::int32_t NO_LINE = LoadedProgram::NO_LINE;

    // Breakpoints, by 1-based source line number, so that they keep their lines across Reload.
    // Only a line of `lines` that holds an instruction (one with an address) takes one.
    bool hasBreakpoint(int lineNumber) const { return breakpointLines.contains(lineNumber); }
    void toggleBreakpoint(const std::vector<ListedLine>& lines, int lineNumber);
    void clearBreakpoints();
    // The addresses Play and Execute All stop before: the breakpoint lines'.
    void updateStopAddresses(const std::vector<ListedLine>& lines);

    // What the File View does about the report before it draws: a program loaded from another
    // file (or none) clears the breakpoints, and any load moves them to its lines' addresses; a
    // failed load selects its first error's line and scrolls to it; a current line that moved is
    // scrolled to.
    void answer(const LoadedProgram& loaded);

    // The failing line the File View shows selected among the failed program's lines (the first
    // error's, then the one clicked in the error list), and whether to scroll to it.
    int selectedErrorLine = 0;
    bool followErrorLine = false;
    // Whether the list should scroll to the current line: only when it moved, so the user may
    // scroll freely.
    bool followCurrentLine = false;
    SignalAnswered loadFailureAnswered;
    SignalAnswered currentLineAnswered;
    // The line that had the keyboard focus when the File View was last drawn (clicked, or reached
    // with the arrow keys): F9 toggles its breakpoint, Ctrl+F10 runs to it.
    std::optional<int> focusedLine;

    std::set<int> breakpointLines;
    // Breakpoints belong to the program's lines: Reload (or Assemble in the editor again) keeps
    // them, another file starts without any.
    ProgramSource::Origin breakpointsOrigin;
    SignalAnswered loadAnswered;
    // Execute All and Play stop before an instruction at one of these addresses; the instruction
    // they resume at is always executed.
    std::set<std::uint16_t> stopAddresses;
};

// The code editor and the "Assembled Code" window.
struct CodeEditor {
    // The editor takes text up to this length; a paste that would make it longer is refused.
    static constexpr std::size_t MAX_CODE_LENGTH = 1 << 20;

    // The editor opens without an old error: the last failed Assemble's is put away.
    void toggle(const AssemblyReport& assembly);
    // What the editor does about the report before it draws: a failed Assemble selects its line
    // and closes "Assembled Code"; a successful one opens it; another program loaded closes it.
    void answer(const LoopReport& report);
    bool showsError(const AssemblyReport& assembly) const {
        return assembly.editorError && assembly.failures != failuresPutAway;
    }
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
    // "Assembled Code", opened by a successful Assemble.
    bool showAssembledCode = false;
    SignalAnswered assembledAnswered;
    SignalAnswered assemblyFailureAnswered;
    SignalAnswered loadAnswered;
    // The line of the last failed "Assemble" to select in the text, and the error whose line was
    // selected last (the first, or the one clicked in the error list).
    std::int32_t editorLineToSelect = 0;
    int selectedErrorLine = 0;
    bool editorPasteRefused = false;
    int failuresPutAway = 0;
    // The address of the course's Kestrin page that Share Link's links open (the settings'
    // SharePage=; empty until a course publishes the page). The browser's page is its own.
    std::string sharePage;
    // The file the text was last saved to (Ctrl+S writes there again; empty: Save asks where),
    // and the text as it was then: anything else is unsaved.
    std::string filePath;
    std::string savedText;
    bool hasUnsavedText() const { return codeBuffer != savedText; }
    // Whether the text kept for the next run had been saved to filePath.
    bool keptTextWasSaved = false;

    // ExtendedSyntax=1, Radix=16, EditorFile=PATH, EditorSaved=1.
    void readSetting(std::string_view line, Requests& requests);
    void writeSettings(std::string& out, const kestrin& machine) const;
};

// The Controls panel: Play's speed, in instructions per second. Whether the machine runs is the
// report's (RunState).
struct RunControls {
    // FULL_SPEED is Play without a limit, as fast as Execute All.
    static constexpr int MIN_SPEED = 1, MAX_SPEED = 1'000'000, DEFAULT_SPEED = 60, FULL_SPEED = 0;
    // The Speed slider's stops, slowest first: a decade in three steps up to 1,000 a second, then
    // a decade a step, then no limit.
    static constexpr int SPEED_STEPS[] = {1,   2,   5,     10,     20,      50,        60,        100,
                                          200, 500, 1'000, 10'000, 100'000, 1'000'000, FULL_SPEED};

    // Play's speed: FULL_SPEED, or a rate clamped to MIN_SPEED..MAX_SPEED.
    void setSpeed(int instructionsPerSecond) {
        speed = instructionsPerSecond == FULL_SPEED ? FULL_SPEED
                                                    : std::clamp(instructionsPerSecond, MIN_SPEED, MAX_SPEED);
    }
    // Running without a limit: Execute All, or Play at full speed.
    bool unlimited(const RunState& run) const { return run.executeAll || speed == FULL_SPEED; }

    int speed = DEFAULT_SPEED;
};

// The Register View: the register being edited in place (the registers as they were before the
// last instruction are the report's).
struct RegisterView {
    // The register being edited in place (an index into REGISTER_FIELDS) and the hex typed so far.
    std::optional<std::size_t> editingField;
    char editText[5] = "";
    bool focusEdit = false;

    // The CPU rules chosen beside the registers: CpuRules=kestrin or intel.
    void readSetting(std::string_view line, Requests& requests);
    void writeSettings(std::string& out, const kestrin& machine) const;
};

// The Memory View and the memory editor under the Controls: the address to edit, the "Go to"
// field and the row it is to scroll to in the next frame.
struct MemoryPanel {
    std::int32_t memoryAddress = 0;
    char goToText[5] = "";
    std::optional<int> memoryJumpRow;
    // The byte whose context menu (right click) is open: watch its writes or reads.
    std::uint16_t watchMenuByte = 0;
    // Submits every row instead of the visible ones: the benchmark's baseline.
    bool memoryViewListsEveryRow = false;
    // The byte being edited in place in the Memory View (double-clicked), and the hex typed.
    std::optional<std::uint16_t> editingByte;
    char byteText[3] = "";
    bool focusByte = false;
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
        // The row asked for must not be hidden by an earlier search.
        if (scrollToMnemonic) referenceSearch[0] = '\0';
    }

    bool showReference = false;
    std::string referenceMnemonic;
    bool scrollToMnemonic = false;
    // The reference's search field: only the rows whose mnemonic or description hold it show.
    char referenceSearch[32] = "";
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
    // The port typed for a watchpoint (Stop on OUT / Stop on IN).
    char watchPort[3] = "";
    // The device line being typed (KIND@ADDRESS[,option=value...]).
    char deviceLine[96] = "";
    // The port plot: the ports chosen beside the boards' own, the field for a new one, and how
    // many T-states it spans (an index into the plot's spans).
    std::set<std::uint8_t> plottedPorts;
    char newPlotPort[3] = "";
    int plotSpan = 2;
    // The ADC board's input, in volts (0 to 5).
    float adcVolts = 2.5f;
    // The chips, boards and plot in the "Lab Boards" window rather than in the Lab tab.
    bool showBoardsWindow = false;
    // The Serial tab's line being typed.
    char serialLine[128] = "";
    // The output ports the panel lists: every port written and every pinned one, ascending.
    std::vector<std::uint8_t> outputsShown(const PortLatches& ports) const;

    // LabPins=01 80 (output ports listed before they are written), LabDigits=01 (shown as a
    // seven-segment digit), LabInputs=81:3F (input ports with their switches), StopAtRst=1 (RST 1
    // ends a run; none when absent). Ports are one or two hex digits.
    void readSetting(std::string_view line, Requests& requests);
    void writeSettings(std::string& out, const kestrin& machine) const;
};

// The debugger's tabs (Watch, Trace, Profile) and Help > Warnings: what they edit themselves.
struct DebugPanel {
    // The Watch tab's field (write:2050, out:01, B=00) and why the last text was not a watchpoint.
    char watchText[32] = "";
    std::string watchError;
    // The clock the profile's times are given at, in MHz (3.072 by default).
    float clockMHz = 3.072f;
    // The lab record's aim as typed (empty: the program's comment lines at its top).
    char aim[256] = "";
    // Help > Warnings, opened at one warning's page.
    bool showWarnings = false;
    std::optional<Lesson> warningPage;
    // The Trace tab keeps its newest row in view until the user scrolls up.
    bool traceFollowsEnd = true;
    // File > Lab Record...: the window with the aim, before the save dialog.
    bool showRecord = false;
};

// The user's font size (Ctrl +, Ctrl -), on top of the display's content scale: Zoom=1.25.
struct WindowZoom {
    static constexpr float MIN_ZOOM = 0.5f, MAX_ZOOM = 3.0f;
    float fontZoom = 1.0f;

    void readSetting(std::string_view line, Requests& requests);
    void writeSettings(std::string& out, const kestrin& machine) const;
};

// The window's state, panel by panel, the main loop's report and what the panels asked for.
struct GuiState {
    // The run-control side of the rule: what the main loop does with the requests.
    void programLoaded(ProgramSource from, std::vector<ListedLine> lines);
    void unloadProgram();
    // A program loaded or unloaded starts paused, with nothing pending from the run before.
    void forgetRun();
    // The panels answer what the main loop reported since they last drew.
    void answerReport() {
        program.answer(report.program);
        editor.answer(report);
    }
    // The failed load on show in the File View is put away.
    void dismissLoadError();

    // Calls visit(panel) for every panel whose choices the settings file keeps, in the order
    // their lines are written.
    template <typename Visit> void forEachKeptPanel(Visit visit) {
        visit(editor);
        visit(registerView);
        visit(zoom);
        visit(lab);
        visit(kit);
    }

    ProgramView program;
    CodeEditor editor;
    RunControls controls;
    RegisterView registerView;
    MemoryPanel memoryPanel;
    ConsolePanel console;
    HelpPanel help;
    LabBench lab;
    KitPanel kit;
    DebugPanel debug;
    WindowZoom zoom;
    AssignmentCheck assignment;
    LoopReport report;
    Requests requests;
    WindowRequests windowRequests;
    // What the window could not do for itself (keep its settings, write to its console), said
    // once above the panels until dismissed.
    std::vector<std::string> windowNotices;
};
