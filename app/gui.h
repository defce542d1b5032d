#pragma once
// The user-interface object: all window state, the GUI library's frame cycle and the panels.

#include <SDL3/SDL.h>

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
    // Submits every Memory View row instead of the visible ones: the benchmark's baseline.
    bool memoryViewListsEveryRow = false;

  private:
    void drawFileList();
};
