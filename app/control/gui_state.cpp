#include "app/control/gui_state.h"

#include <algorithm>

std::int32_t ProgramView::lineAt(std::uint16_t address) const {
    for (std::size_t i = 0; i < fileLines.size(); ++i)
        if (fileLines[i].address == address) return static_cast<std::int32_t>(i);
    return NO_LINE;
}

void ProgramView::toggleBreakpoint(int lineNumber) {
    const auto line = std::find_if(fileLines.begin(), fileLines.end(),
                                   [&](const ListedLine& listed) { return listed.number == lineNumber; });
    if (line == fileLines.end() || !line->address) return;
    if (!breakpointLines.erase(lineNumber)) breakpointLines.insert(lineNumber);
    updateStopAddresses();
}

void ProgramView::clearBreakpoints() {
    breakpointLines.clear();
    updateStopAddresses();
}

void ProgramView::setRunTo(int lineNumber) {
    for (const ListedLine& line : fileLines)
        if (line.number == lineNumber && line.address) runToAddress = line.address;
    updateStopAddresses();
}

void ProgramView::runStopped() {
    if (!runToAddress) return;
    runToAddress.reset();
    updateStopAddresses();
}

void ProgramView::updateStopAddresses() {
    stopAddresses.clear();
    for (const ListedLine& line : fileLines)
        if (line.address && breakpointLines.contains(line.number)) stopAddresses.insert(*line.address);
    if (runToAddress) stopAddresses.insert(*runToAddress);
}

void CodeEditor::toggle() {
    showCodeEditor = !showCodeEditor;
    if (showCodeEditor) editorError.reset();
}

// The "Assembled Code" window speaks of the editor's program; once another takes its place (or
// none), it closes. A successful Assemble opens it again.
// Breakpoints belong to the program's lines: Reload (or Assemble in the editor again) keeps them,
// another file starts without any.
void GuiState::programLoaded(ProgramSource from, std::vector<ListedLine> lines) {
    if (!from.sameOrigin(program.source)) program.breakpointLines.clear();
    program.fileLoaded = true;
    editor.showAssembledCode = false;
    program.source = std::move(from);
    program.fileLines = std::move(lines);
    program.dismissLoadError();
    program.hexSaveMessage.clear();
    program.followCurrentLine = true;
    forgetRun();
}

void GuiState::unloadProgram() {
    program.fileLoaded = false;
    editor.showAssembledCode = false;
    program.fileLines.clear();
    program.warnings.clear();
    program.currentLine = ProgramView::NO_LINE;
    forgetRun();
}

void GuiState::forgetRun() {
    controls.pause();
    requests.step = false;
    requests.stepBack = false;
    requests.stepOver = false;
    requests.stepOut = false;
    program.runToAddress.reset();
    controls.stoppedAtBreakpoint = false;
    registerView.beforeLastInstruction.reset();
    program.updateStopAddresses();
}

std::vector<std::uint8_t> LabBench::outputsShown(const PortLatches& ports) const {
    std::vector<std::uint8_t> shown;
    for (std::size_t port = 0; port < ports.outputs.size(); ++port) {
        const auto number = static_cast<std::uint8_t>(port);
        if (ports.outputs[port] || pinnedOutputs.contains(number)) shown.push_back(number);
    }
    return shown;
}
