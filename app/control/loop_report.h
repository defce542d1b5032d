#pragma once
// What the main loop reports back to the panels: the program in memory and its listing, the
// failures of loads, the outcome of saves and the figures of the run. The main loop (and the
// window's spine, for the saves it makes) writes it; the panels get it as const.
//
// One rule holds throughout: the File View lists exactly the program in memory that runs. Only
// the main loop loads and unloads programs, and every load either replaces the program, listing
// and all, or changes nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/control/kit_panel.h"
#include "app/control/lab_devices.h"
#include "app/control/program_source.h"
#include "debug/watch_inspector.h"
#include "sim/registers.h"

// Something the main loop reports once and a panel answers once (a program loaded, an Assemble
// that failed, the current line moved): the loop counts it, and the panel keeps the count it has
// answered in its own struct, so that neither writes the other's field.
struct Signal {
    void raise() { ++count; }
    unsigned count = 0;
};
struct SignalAnswered {
    // Whether signal rose since the last call; answers it.
    bool take(const Signal& signal) {
        if (signal.count == answered) return false;
        answered = signal.count;
        return true;
    }
    unsigned answered = 0;
};

// The program in memory (fileLoaded: there is one), where it came from, and its lines.
struct LoadedProgram {
    // No listed line starts at the marked address.
    static constexpr std::int32_t NO_LINE = -1;

    // The listed line whose first byte is at address, or NO_LINE.
    std::int32_t lineAt(std::uint16_t address) const;
    // What Reload loads: the failed source while its failure is on show, else the program's own.
    const ProgramSource& reloadSource() const {
        return fileLoadError && !failedSource.isNone() ? failedSource : source;
    }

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
    // The listed line of the instruction about to execute (of the HLT once halted).
    std::int32_t currentLine = NO_LINE;
    // A program was loaded or unloaded; the current line moved (or a program came in); a Load
    // File or Reload failed (its failure is fileLoadError).
    Signal loads;
    Signal currentLineMoved;
    Signal loadFailures;
};

// The editor's last Assemble: the listing of its program (address, bytes, source; then its size)
// and the number of its lines that hold code, shown in "Assembled Code"; or why it failed.
struct AssemblyReport {
    std::vector<std::string> assembledLines;
    int assembledInstructions = 0;
    std::optional<LoadFailure> editorError;
    // Assembles that failed so far: the editor puts away the error of the one it has seen.
    int failures = 0;
    // Assembles that failed (their error is editorError) and that succeeded.
    Signal failed;
    Signal succeeded;
};

// The run under way (reset when it starts): instructions executed, and their rate over the last
// half second or so; and whether the last run stopped at a breakpoint (until the machine moves).
struct RunFigures {
    std::uint64_t runInstructions = 0;
    double instructionsPerSecond = 0;
    bool stoppedAtBreakpoint = false;
};

// Whether the machine runs: paused, or playing (at the Controls' speed, or without a limit under
// Execute All), and what Step Over or Step Out waits for. Halted and program-less machines are
// always paused.
struct RunState {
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

    // A run that stops spends its "Run to here" target.
    void pause() {
        paused = true;
        executeAll = false;
        runUntil.reset();
        runTo.reset();
    }

    bool paused = true;
    bool executeAll = false;
    std::optional<RunUntil> runUntil;
    // "Run to here": Execute All stops before the instruction at this address, once.
    std::optional<std::uint16_t> runTo;
};

// What a save or a memory-file action did, shown under its panel; empty before the first.
struct OutcomeMessage {
    void succeeded(std::string text) {
        message = std::move(text);
        failed = false;
    }
    void failedWith(std::string text) {
        message = std::move(text);
        failed = true;
    }
    void clear() { *this = OutcomeMessage(); }

    std::string message;
    bool failed = false;
};

struct LoopReport {
    LoadedProgram program;
    AssemblyReport assembly;
    RunFigures run;
    RunState runState;
    // The editor's last save (Ctrl+S), the File View's "Save as HEX...", and the Memory View's
    // Clear Memory, Load Memory... and Save Memory....
    OutcomeMessage editorSave;
    OutcomeMessage hexSave;
    OutcomeMessage memoryFile;
    // The registers as they were before the last executed instruction (or edit), so that the
    // Register View can show what it changed; none after a load, Reset or Step Back.
    std::optional<RegisterValues> registersBefore;
    // The memory file the last Load Memory... read: Save Memory... does not write over it.
    std::string loadedMemoryFile;
    KitReport kit;
    // The chips put on from the Lab tab, and the Serial tab's terminal.
    LabReport lab;
    // The debugger's watchers of the run: watchpoints, the warnings that teach, the profile, the
    // trace and the port log (what the lab record reads).
    RunInspector inspector;
    // Why the last run stopped at a watchpoint or an endless loop; empty when it did not.
    std::string watchStop;
    // File > Export Trace and File > Lab Record: how the last one went.
    OutcomeMessage recordSave;
};
