#include "app/application.h"

#include <cstdio>

std::unique_ptr<Application> Application::start() {
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "SDL_Init Error: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow("Kestrin", 1280, 720, SDL_WINDOW_HIGH_PIXEL_DENSITY);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow Error: %s\n", SDL_GetError());
        SDL_Quit();
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, nullptr);
    if (renderer == nullptr) {
        std::fprintf(stderr, "SDL_CreateRenderer Error: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }
    return std::unique_ptr<Application>(new Application(*window, *renderer));
}

Application::Application(SDL_Window& window, SDL_Renderer& renderer)
    : window(window), renderer(renderer), gui(window, renderer, simulator, simulator.memory()) {
    gui.init();
    simulator.insertData(loop.memoryFileName);
}

Application::~Application() {
    gui.shutdown();
    SDL_DestroyRenderer(&renderer);
    SDL_DestroyWindow(&window);
    SDL_Quit();
}

// The pass in which the quit event arrives still runs to its end.
void Application::runPass() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_EVENT_QUIT) loop.running = false;
        gui.processEvent(event);
    }
    runControlPass(loop, gui, simulator);
    gui.newFrame();
    gui.drawMainWindow();
    gui.render();
}

int runApplication(const PassObserver& afterPass) {
    const std::unique_ptr<Application> application = Application::start();
    if (!application) return -1;
    while (application->isRunning()) {
        application->runPass();
        if (afterPass) afterPass(application->gui, application->simulator);
    }
    return 0;
}
