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

#include "app/control/program_source.h"
#include "debug/watch_inspector.h"
#include "sim/registers.h"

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
};

// The editor's last Assemble: the listing of its program (address, bytes, source; then its size)
// and the number of its lines that hold code, shown in "Assembled Code"; or why it failed.
struct AssemblyReport {
    std::vector<std::string> assembledLines;
    int assembledInstructions = 0;
    std::optional<LoadFailure> editorError;
    // Assembles that failed so far: the editor puts away the error of the one it has seen.
    int failures = 0;
};

// The run under way (reset when it starts): instructions executed, and their rate over the last
// half second or so; and whether the last run stopped at a breakpoint (until the machine moves).
struct RunFigures {
    std::uint64_t runInstructions = 0;
    double instructionsPerSecond = 0;
    bool stoppedAtBreakpoint = false;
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
    // The debugger's watchers of the run: watchpoints, the warnings that teach, the profile, the
    // trace and the port log (what the lab record reads).
    RunInspector inspector;
    // Why the last run stopped at a watchpoint or an endless loop; empty when it did not.
    std::string watchStop;
    // File > Export Trace and File > Lab Record: how the last one went.
    OutcomeMessage recordSave;
};
