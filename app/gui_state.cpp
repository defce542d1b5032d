#include "app/gui_state.h"

// Play, Execute All and Step work on a loaded program; the main loop also ignores them while the
// machine is halted, so that only Reload (or a new program) starts it again.
void GuiState::play() {
    if (fileLoaded) paused = false;
}

void GuiState::pause() {
    paused = true;
    executeAll = false;
}

void GuiState::executeAllPressed() {
    if (!fileLoaded) return;
    executeAll = true;
    paused = false;
}

// Pressing Step twice before the next pass still means one step.
void GuiState::stepPressed() {
    if (fileLoaded) stepRequested = true;
}

// The editor opens without an old error.
void GuiState::toggleCodeEditor() {
    showCodeEditor = !showCodeEditor;
    if (showCodeEditor) editorError.reset();
}

// The "Assembled Code" window speaks of the editor's program; once another takes its place (or
// none), it closes. A successful Assemble opens it again.
void GuiState::programLoaded(ProgramSource from, std::vector<ListedLine> lines) {
    fileLoaded = true;
    showAssembledCode = false;
    source = std::move(from);
    fileLines = std::move(lines);
    fileLoadError.reset();
    paused = true;
    executeAll = false;
    stepRequested = false;
    followCurrentLine = true;
}

void GuiState::unloadProgram() {
    fileLoaded = false;
    showAssembledCode = false;
    fileLines.clear();
    paused = true;
    executeAll = false;
    stepRequested = false;
    currentLine = NO_LINE;
}

std::int32_t GuiState::lineAt(std::uint16_t address) const {
    for (std::size_t i = 0; i < fileLines.size(); ++i)
        if (fileLines[i].address == address) return static_cast<std::int32_t>(i);
    return NO_LINE;
}
