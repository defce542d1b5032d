#pragma once
// The user-interface object: all window state, the GUI library's frame cycle and the panels.

#include <SDL3/SDL.h>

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
    void render();

    SDL_Window& window;
    SDL_Renderer& renderer;
    kestrin& simulator;
    Memory& memory;
};
