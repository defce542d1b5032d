#include "app/gui_state.h"

#include <algorithm>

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

void GuiState::stepBackPressed() {
    if (fileLoaded) stepBackRequested = true;
}

// The editor opens without an old error.
void GuiState::toggleCodeEditor() {
    showCodeEditor = !showCodeEditor;
    if (showCodeEditor) editorError.reset();
}

// The "Assembled Code" window speaks of the editor's program; once another takes its place (or
// none), it closes. A successful Assemble opens it again.
// Breakpoints belong to the program's lines: Reload (or Assemble in the editor again) keeps them,
// another file starts without any.
void GuiState::programLoaded(ProgramSource from, std::vector<ListedLine> lines) {
    if (!from.sameOrigin(source)) breakpointLines.clear();
    fileLoaded = true;
    showAssembledCode = false;
    source = std::move(from);
    fileLines = std::move(lines);
    fileLoadError.reset();
    followCurrentLine = true;
    forgetRun();
}

void GuiState::unloadProgram() {
    fileLoaded = false;
    showAssembledCode = false;
    fileLines.clear();
    currentLine = NO_LINE;
    forgetRun();
}

// A program loaded or unloaded starts paused, with nothing pending from the run before.
void GuiState::forgetRun() {
    paused = true;
    executeAll = false;
    stepRequested = false;
    stepBackRequested = false;
    runToAddress.reset();
    stoppedAtBreakpoint = false;
    beforeLastInstruction.reset();
    updateStopAddresses();
}

std::int32_t GuiState::lineAt(std::uint16_t address) const {
    for (std::size_t i = 0; i < fileLines.size(); ++i)
        if (fileLines[i].address == address) return static_cast<std::int32_t>(i);
    return NO_LINE;
}

void GuiState::toggleBreakpoint(int lineNumber) {
    const auto line = std::find_if(fileLines.begin(), fileLines.end(),
                                   [&](const ListedLine& listed) { return listed.number == lineNumber; });
    if (line == fileLines.end() || !line->address) return;
    if (!breakpointLines.erase(lineNumber)) breakpointLines.insert(lineNumber);
    updateStopAddresses();
}

void GuiState::clearBreakpoints() {
    breakpointLines.clear();
    updateStopAddresses();
}

void GuiState::runToLine(int lineNumber) {
    for (const ListedLine& line : fileLines)
        if (line.number == lineNumber && line.address) runToAddress = line.address;
    updateStopAddresses();
    executeAllPressed();
}

void GuiState::runStopped() {
    if (!runToAddress) return;
    runToAddress.reset();
    updateStopAddresses();
}

// The addresses Play and Execute All stop before: the breakpoint lines' and "Run to here"'s.
void GuiState::updateStopAddresses() {
    stopAddresses.clear();
    for (const ListedLine& line : fileLines)
        if (line.address && breakpointLines.contains(line.number)) stopAddresses.insert(*line.address);
    if (runToAddress) stopAddresses.insert(*runToAddress);
}
