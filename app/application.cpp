#include "app/application.h"

#include <cstdio>

#include <SDL3/SDL.h>

#include "app/gui.h"
#include "app/main_loop.h"
#include "sim/kestrin.h"

namespace {

void drainEvents(MainLoopState& loop, Gui& gui) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_EVENT_QUIT) loop.running = false;
        gui.processEvent(event);
    }
}

// Runs the passes until the quit event, then tears the window down. The simulator and the Gui are
// locals created after the renderer and destroyed last, after SDL_Quit: the simulator's farewell
// line is the final narration.
void runMainLoop(SDL_Window* window, SDL_Renderer* renderer, const PassObserver& afterPass) {
    kestrin simulator;
    Gui gui(*window, *renderer, simulator, simulator.memory());
    gui.init();
    MainLoopState loop;
    simulator.insertData(loop.memoryFileName);

    while (loop.running) {
        drainEvents(loop, gui);
        runControlPass(loop, gui, simulator);
        gui.newFrame();
        gui.drawMainWindow();
        gui.render();
        if (afterPass) afterPass(gui, simulator);
    }
    gui.shutdown();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

} // namespace

int runApplication(const PassObserver& afterPass) {
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "SDL_Init Error: %s\n", SDL_GetError());
        return -1;
    }
    SDL_Window* window = SDL_CreateWindow("Kestrin", 1280, 720, SDL_WINDOW_HIGH_PIXEL_DENSITY);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow Error: %s\n", SDL_GetError());
        SDL_Quit();
        return -1;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, nullptr);
    if (renderer == nullptr) {
        std::fprintf(stderr, "SDL_CreateRenderer Error: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return -1;
    }
    runMainLoop(window, renderer, afterPass);
    return 0;
}
