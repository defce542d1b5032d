#include "app/main_loop.h"

#include <string>

#include "asm/program_loader.h"

namespace {

// The loader has already written its exact messages to standard error; this is the same error
// for the window, with the line that failed.
std::string describe(const LoadError& error) {
    if (error.failingLine().empty()) return error.what();
    return std::string(error.what()) + "\nin line: " + error.failingLine();
}

void programLoadedFrom(std::vector<std::string> lines, MainLoopState& loop, GuiState& gui,
                       kestrin& simulator) {
    loop.programLoaded = true;
    gui.programLines = std::move(lines);
    gui.programLineAddresses = simulator.loadedProgram().lineAddresses();
    simulator.setStart(loop.startAddress, loop.memoryFileName);
}

// A file that failed to load is not tried again until it is chosen again, or Reset or Reload.
void loadChosenFile(MainLoopState& loop, GuiState& gui, kestrin& simulator) {
    const char* path = gui.loadedFilePath();
    if (path == nullptr || loop.programLoaded || !gui.fileLoadError.empty()) return;
    try {
        simulator.loadProgramFile(std::string(path), loop.startAddress);
        programLoadedFrom(gui.fileLines, loop, gui, simulator);
    } catch (const LoadError& error) {
        gui.fileLoadError = describe(error);
    }
}

// Editor code that failed to load is not tried again until it is assembled again, or Reset or
// Reload. The "Assembled Code" window would claim a success, so it closes.
void loadEditorCode(MainLoopState& loop, GuiState& gui, kestrin& simulator) {
    if (!gui.hasAssembledCode() || loop.programLoaded || !gui.editorLoadError.empty()) return;
    std::vector<std::string> lines = gui.assembledCode();
    try {
        simulator.loadProgramLines(lines, loop.startAddress);
        programLoadedFrom(std::move(lines), loop, gui, simulator);
    } catch (const LoadError& error) {
        gui.editorLoadError = describe(error);
        gui.showAssembledCode = false;
    }
}

// Reset and Reload both return the machine to the no-program state; memory keeps its bytes.
void unloadProgram(MainLoopState& loop, GuiState& gui, kestrin& simulator) {
    loop.programLoaded = false;
    simulator.reset();
    gui.executeAll = false;
    gui.programLines.clear();
    gui.programLineAddresses.clear();
}

// At most one instruction per pass; the first rule that applies is taken. Only the free-running
// rule looks at the halted flag: a Step after HLT executes the byte after it.
void runControl(GuiState& gui, kestrin& simulator) {
    if (gui.shouldStep() || (gui.executeAll && gui.stepCount > 0)) {
        simulator.executeNext();
        --gui.stepCount;
    } else if (!gui.paused) {
        if (simulator.isHalted())
            gui.executeAll = false;
        else
            simulator.executeNext();
    }
}

} // namespace

void runControlPass(MainLoopState& loop, GuiState& gui, kestrin& simulator) {
    loadChosenFile(loop, gui, simulator);
    loadEditorCode(loop, gui, simulator);
    if (gui.reloadRequested) {
        gui.reloadRequested = false;
        unloadProgram(loop, gui, simulator);
    }
    if (gui.resetRequested) {
        gui.resetRequested = false;
        unloadProgram(loop, gui, simulator);
    }
    if (loop.programLoaded)
        runControl(gui, simulator);
    else
        gui.stepCount = 0; // a Step with nothing to execute lapses instead of firing at the next load
    gui.currentLine = gui.lineAt(simulator.pc);
}
