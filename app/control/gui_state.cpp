#include "app/control/gui_state.h"

#include <algorithm>

std::int32_t LoadedProgram::lineAt(std::uint16_t address) const {
    for (std::size_t i = 0; i < fileLines.size(); ++i)
        if (fileLines[i].address == address) return static_cast<std::int32_t>(i);
    return NO_LINE;
}

void ProgramView::toggleBreakpoint(const std::vector<ListedLine>& lines, int lineNumber) {
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const ListedLine& listed) { return listed.number == lineNumber; });
    if (line == lines.end() || !line->address) return;
    if (!breakpointLines.erase(lineNumber)) breakpointLines.insert(lineNumber);
    updateStopAddresses(lines);
}

// Without lines no breakpoint stops anything.
void ProgramView::clearBreakpoints() {
    breakpointLines.clear();
    stopAddresses.clear();
}

void ProgramView::updateStopAddresses(const std::vector<ListedLine>& lines) {
    stopAddresses.clear();
    for (const ListedLine& line : lines)
        if (line.address && breakpointLines.contains(line.number)) stopAddresses.insert(*line.address);
}

void CodeEditor::toggle(const AssemblyReport& assembly) {
    showCodeEditor = !showCodeEditor;
    if (showCodeEditor) failuresPutAway = assembly.failures;
}

void ProgramView::answer(const LoadedProgram& loaded) {
    if (loadAnswered.take(loaded.loads)) {
        if (loaded.source.origin() != breakpointsOrigin) breakpointLines.clear();
        breakpointsOrigin = loaded.source.origin();
        updateStopAddresses(loaded.fileLines);
    }
    if (loadFailureAnswered.take(loaded.loadFailures) && loaded.fileLoadError) {
        selectedErrorLine = loaded.fileLoadError->lineNumber;
        followErrorLine = true;
    }
    if (currentLineAnswered.take(loaded.currentLineMoved)) followCurrentLine = true;
}

// The "Assembled Code" window speaks of the editor's program; once another takes its place (or
// none), it closes. A successful Assemble opens it again. A successful Assemble also loads its
// program, so the load is answered first.
void CodeEditor::answer(const LoopReport& report) {
    if (loadAnswered.take(report.program.loads)) showAssembledCode = false;
    if (assembledAnswered.take(report.assembly.succeeded)) showAssembledCode = true;
    if (assemblyFailureAnswered.take(report.assembly.failed) && report.assembly.editorError) {
        editorLineToSelect = selectedErrorLine = report.assembly.editorError->lineNumber;
        showAssembledCode = false;
    }
}

void GuiState::programLoaded(ProgramSource from, std::vector<ListedLine> lines) {
    LoadedProgram& loaded = report.program;
    loaded.fileLoaded = true;
    loaded.loads.raise();
    loaded.source = std::move(from);
    loaded.fileLines = std::move(lines);
    dismissLoadError();
    report.hexSave.clear();
    loaded.currentLineMoved.raise();
    forgetRun();
}

void GuiState::unloadProgram() {
    LoadedProgram& loaded = report.program;
    loaded.fileLoaded = false;
    loaded.loads.raise();
    loaded.fileLines.clear();
    loaded.warnings.clear();
    loaded.currentLine = LoadedProgram::NO_LINE;
    forgetRun();
}

void GuiState::forgetRun() {
    report.runState.pause();
    requests.step = false;
    requests.stepBack = false;
    requests.stepOver = false;
    requests.stepOut = false;
    report.run.stoppedAtBreakpoint = false;
    report.registersBefore.reset();
}

void GuiState::dismissLoadError() {
    report.program.fileLoadError.reset();
    report.program.failedSource = ProgramSource();
}

std::vector<std::uint8_t> LabBench::outputsShown(const PortLatches& ports) const {
    std::vector<std::uint8_t> shown;
    for (std::size_t port = 0; port < ports.outputs.size(); ++port) {
        const auto number = static_cast<std::uint8_t>(port);
        if (ports.outputs[port] || pinnedOutputs.contains(number)) shown.push_back(number);
    }
    return shown;
}
