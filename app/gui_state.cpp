#include "app/gui_state.h"

void GuiState::reset() {
    fileLoaded = false;
    fileLines.clear();
    currentLine = 0;
    resetRequested = true;
    paused = true;
}

void GuiState::reload() {
    fileLoaded = false;
    currentLine = 0;
    reloadRequested = true;
    paused = true;
}
