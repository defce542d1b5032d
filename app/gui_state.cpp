#include "app/gui_state.h"

#include <fstream>
#include <string_view>

#include "asm/editor_lines.h"

void GuiState::executeAllPressed() {
    executeAll = true;
    stepMode = false;
}

// Pressing Step twice before the next pass still means one step.
void GuiState::stepPressed() {
    executeAll = false;
    stepMode = true;
    stepCount = 1;
}

// The editor opens without an old error.
void GuiState::toggleCodeEditor() {
    showCodeEditor = !showCodeEditor;
    if (showCodeEditor) assembleError = false;
}

void GuiState::reset() {
    fileLoaded = false;
    fileLines.clear();
    currentLine = 0;
    resetRequested = true;
    paused = true;
    editorLoadError.clear();
    fileLoadError.clear();
}

// Like Reset, but the lines on show stay.
void GuiState::reload() {
    fileLoaded = false;
    currentLine = 0;
    reloadRequested = true;
    paused = true;
    editorLoadError.clear();
    fileLoadError.clear();
}

// Collects the editor's lines for the loader; the main loop assembles them on its next pass.
void GuiState::preassemble() {
    assembledLines = collectEditorLines(std::string_view(codeBuffer.data()));
    assembleError = assembledLines.empty();
    if (assembleError) errorMessage = NO_VALID_INSTRUCTIONS;
    editorLoadError.clear();
}

void GuiState::loadIntoMemory() {
    showAssembledCode = false;
    fileLoaded = true;
    fileLines = assembledLines;
    filePath.clear();
}

void GuiState::chooseFile(std::string path) {
    filePath = std::move(path);
    readFileLines();
    fileLoaded = true;
    fileLoadError.clear();
}

// A file that cannot be opened leaves the list empty; the load then reports why.
void GuiState::readFileLines() {
    fileLines.clear();
    std::ifstream file(filePath);
    for (std::string line; std::getline(file, line);)
        fileLines.push_back(line);
}

std::int32_t GuiState::lineAt(std::uint16_t address) const {
    if (fileLines != programLines) return NO_LINE;
    for (std::size_t i = 0; i < programLineAddresses.size(); ++i)
        if (programLineAddresses[i] == address) return static_cast<std::int32_t>(i);
    return NO_LINE;
}
