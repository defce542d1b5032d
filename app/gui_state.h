#pragma once
// Everything the window's panels show and set that does not need a window: the program on show,
// the code editor's text, and the requests and run-control flags that the main loop acts on.
//
// One rule holds throughout: the File View lists exactly the program in memory that runs. Only
// the main loop loads and unloads programs (Assemble, Load File, Reload, Reset are requests), and
// every load either replaces the program, listing and all, or changes nothing.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/console_ring.h"
#include "app/program_source.h"

class GuiState {
  public:
    // The code editor takes text up to this length; a paste that would make it longer is refused.
    static constexpr std::size_t MAX_CODE_LENGTH = 1 << 20;
    // No listed line starts at the marked address.
    static constexpr std::int32_t NO_LINE = -1;
    static constexpr int MIN_SPEED = 1, MAX_SPEED = 1000, DEFAULT_SPEED = 60;

    // What the buttons of the Controls panel, the code editor and the File View do. Each only
    // records what was asked; the main loop carries it out at the start of its next pass.
    void play();
    void pause();
    void executeAllPressed();
    void stepPressed();
    void stepBackPressed();
    void toggleCodeEditor();
    void reset() { resetRequested = true; }
    void reload() { reloadRequested = true; }
    void assemblePressed() { assembleRequested = true; }
    void loadIntoMemory() { showAssembledCode = false; }
    void chooseFile(std::string path) { chosenFile = std::move(path); }

    // A button asked for something the main loop has not yet done.
    bool hasRequests() const {
        return assembleRequested || chosenFile || resetRequested || reloadRequested || stepRequested ||
               stepBackRequested;
    }

    // The run-control side of the rule: what the main loop does with the requests.
    void programLoaded(ProgramSource from, std::vector<ListedLine> lines);
    void unloadProgram();
    // The listed line whose first byte is at address, or NO_LINE.
    std::int32_t lineAt(std::uint16_t address) const;

    // Breakpoints, by 1-based source line number, so that they keep their lines across Reload.
    // Only a line that holds an instruction (one with an address) takes one.
    bool hasBreakpoint(int lineNumber) const { return breakpointLines.contains(lineNumber); }
    void toggleBreakpoint(int lineNumber);
    void clearBreakpoints();
    // "Run to here": runs at full speed and stops before the line's instruction, once.
    void runToLine(int lineNumber);
    // The run stopped: a "Run to here" target is spent.
    void runStopped();

    // The program in memory (fileLoaded: there is one, listed in the File View) and where it came
    // from.
    bool fileLoaded = false;
    ProgramSource source;
    std::vector<ListedLine> fileLines;
    // The last Load File or Reload that failed; nothing is loaded while it is on show.
    std::optional<LoadFailure> fileLoadError;

    std::int32_t memoryAddress = 0;

    // The code editor's "Extended syntax" checkbox: the syntax that Assemble and Load File read
    // programs in. Kept between runs with the window's settings.
    bool extendedSyntax = false;
    Syntax syntax() const { return extendedSyntax ? Syntax::EXTENDED : Syntax::STANDARD; }

    // The code editor and the "Assembled Code" window.
    std::string codeBuffer;
    // The listing of the editor's program (address, bytes, source; then its size) and the number
    // of its lines that hold code.
    std::vector<std::string> assembledLines;
    int assembledInstructions = 0;
    bool showCodeEditor = false;
    bool showAssembledCode = false;
    // The last "Assemble" that failed: shown under the editor, its line selected in the text.
    std::optional<LoadFailure> editorError;
    std::int32_t editorLineToSelect = 0;
    bool editorPasteRefused = false;

    // Requests, consumed by the main loop's next pass.
    bool assembleRequested = false;
    std::optional<std::string> chosenFile;
    bool resetRequested = false;
    bool reloadRequested = false;
    bool stepRequested = false;
    bool stepBackRequested = false;

    // Running: paused, or playing at `speed` instructions per second, or executing all at full
    // speed (executeAll). Halted and program-less machines are always paused.
    bool paused = true;
    bool executeAll = false;
    int speed = DEFAULT_SPEED;
    // Execute All and Play stop before an instruction at one of these addresses (the debugger's
    // breakpoints); the instruction they resume at is always executed.
    std::set<std::uint16_t> stopAddresses;
    std::set<int> breakpointLines;
    std::optional<std::uint16_t> runToAddress;
    // The last run stopped at a breakpoint (until the machine moves again).
    bool stoppedAtBreakpoint = false;

    // The registers as they were before the last executed instruction, so the Register View can
    // show what it changed; none after a load, Reset or Step Back.
    struct RegisterSnapshot {
        std::uint8_t a, b, c, d, e, h, l, flags;
        std::uint16_t sp, pc;
        bool operator==(const RegisterSnapshot&) const = default;
    };
    std::optional<RegisterSnapshot> beforeLastInstruction;

    // The Console panel: the narration of the run, as the console shows it.
    ConsoleRing console;

    // The listed line of the instruction about to execute (of the HLT once halted), and whether
    // the File View should scroll to it: only when it moved, so the user may scroll freely.
    std::int32_t currentLine = NO_LINE;
    bool followCurrentLine = false;

  private:
    void updateStopAddresses();
    void forgetRun();
};
