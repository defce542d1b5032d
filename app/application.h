#pragma once
// The program's spine: SDL start-up, the simulator and the Gui, the main loop, shut-down.

#include <functional>
#include <memory>

#include <SDL3/SDL.h>

#include "app/gui.h"
#include "app/main_loop.h"
#include "sim/kestrin.h"

// One run of the window: created after SDL, its window and renderer are up; the simulator and
// the Gui follow, in that order. Destroying it shuts the GUI library and SDL down first, then
// destroys the Gui and the simulator, whose farewell line is the final narration.
class Application {
  public:
    // Starts SDL, the window and the renderer; on failure reports it and returns null.
    static std::unique_ptr<Application> start();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // One pass of the main loop: window events, program loading and run control, one frame.
    void runPass();
    bool isRunning() const { return loop.running; }

    SDL_Window& window;
    SDL_Renderer& renderer;
    kestrin simulator;
    Gui gui;
    MainLoopState loop;

  private:
    Application(SDL_Window& window, SDL_Renderer& renderer);
};

// Called after every pass of the main loop; tests use it to post events or inspect state.
using PassObserver = std::function<void(Gui&, kestrin&)>;

// Returns 0 after the window was closed, -1 when SDL, the window or the renderer failed.
int runApplication(const PassObserver& afterPass = {});
