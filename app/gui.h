#pragma once
// The user-interface object: all window state, the GUI library's frame cycle and the panels.

#include <optional>
#include <string>

#include <SDL3/SDL.h>
#include <imgui.h>

#include "app/file_dialog.h"
#include "app/gui_state.h"
#include "sim/kestrin.h"

class Gui : public GuiState {
  public:
    Gui(SDL_Window& window, SDL_Renderer& renderer, kestrin& simulator, Memory& memory)
        : window(window), renderer(renderer), simulator(simulator), memory(memory) {}
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    bool init();
    void shutdown();
    bool processEvent(const SDL_Event& event);
    void newFrame();
    void drawMainWindow();
    // Draws the frame and shows it.
    void render();
    // Draws the last frame into the renderer's target without showing it (render and screenshots).
    void paint();

    void drawFileView(float height);
    void drawRegisterView(float height);
    void drawControls();
    void drawMemoryView();
    void drawCodeEditor();
    void drawAssembledCode();
    void drawCpuRulesChoice();
    void drawRegisterTable();
    void drawFlagCells();
    void drawStackView();
    void drawConsole();
    void drawMemoryAddressFields();
    // The window's keys, wherever the keyboard focus is.
    void handleShortcuts();
    // Writes the editor's text to the file chosen in the save dialog, and says how that went.
    void saveEditorText(const std::string& path);
    // Ctrl +, Ctrl - and Ctrl 0: the user's font size, on top of the display's content scale.
    void zoom(float factor);
    void setCpuRules(CpuRules rules);
    // The settings kept between runs changed: the settings file is written again soon.
    void settingsChanged();

    // A program is in memory and neither paused nor halted.
    bool isRunning() const { return fileLoaded && !paused && !simulator.isHalted(); }

    SDL_Window& window;
    SDL_Renderer& renderer;
    kestrin& simulator;
    Memory& memory;
    // The path the open-file dialog hands over, possibly from another thread.
    FileChoice fileChoice;
    // The path the save-file dialog hands over (Ctrl+S in the window).
    FileChoice saveChoice;
    // What the last save did, shown under the editor.
    std::string saveMessage;
    bool saveFailed = false;
    // The user's zoom (Ctrl +/-), kept between runs, and the scale the style was last sized for.
    static constexpr float MIN_ZOOM = 0.5f, MAX_ZOOM = 3.0f;
    float fontZoom = 1.0f;
    float appliedScale = 0.0f;
    // The Memory View's "Go to" field and the row it is to scroll to in the next frame.
    char goToText[5] = "";
    std::optional<int> memoryJumpRow;
    // The Console panel's search field and its "Narrate" checkbox.
    char consoleSearch[64] = "";
    // How many lines the Console panel lists after its search (all lines without one).
    std::size_t consoleLinesListed = 0;
    // Submits every Memory View row instead of the visible ones: the benchmark's baseline.
    bool memoryViewListsEveryRow = false;

  private:
    void drawFileList();
    void drawFileLine(const ListedLine& line, bool current, bool follow);
    void applyScale();
    ImGuiStyle baseStyle;
};
