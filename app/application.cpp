#include "app/application.h"

#include <cstdio>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

namespace {

// The title says which Kestrin this is.
constexpr const char* WINDOW_TITLE = "Kestrin " KESTRIN_VERSION;
constexpr int SETTLING_PASSES = 3;
// While a text field has the focus its cursor blinks, which takes a frame now and then.
constexpr Sint32 CURSOR_BLINK_MS = 500;
constexpr Sint32 TOOLTIP_POLL_MS = 50;
constexpr float TOOLTIP_MARGIN_SECONDS = 0.2f;
constexpr Uint32 HEADLESS_POLL_MS = 10;
constexpr Uint64 FRAME_NS = 1'000'000'000 / 60;

// Without a display there is nothing to draw on; say where the window does work.
void explainMissingDisplay() {
    std::fprintf(stderr, "hint: the window needs a display: run it in a desktop session or under Xvfb "
                         "(Xvfb :5 & DISPLAY=:5 build/kestrin); build/kestrin-run needs no display\n");
}

// SDL's dummy and offscreen drivers have no display: nothing to synchronise with, and no way to
// block until an event comes.
bool hasDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    return name != "dummy" && name != "offscreen";
}

} // namespace

std::unique_ptr<Application> Application::start() {
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "SDL_Init Error: %s\n", SDL_GetError());
        explainMissingDisplay();
        return nullptr;
    }
    SDL_Window* window =
        SDL_CreateWindow(WINDOW_TITLE, 1280, 720, SDL_WINDOW_HIGH_PIXEL_DENSITY | SDL_WINDOW_RESIZABLE);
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
    const bool display = hasDisplay();
    const bool vsync = display && SDL_SetRenderVSync(renderer, 1);
    return std::unique_ptr<Application>(new Application(*window, *renderer, display, vsync));
}

Application::Application(SDL_Window& window, SDL_Renderer& renderer, bool display, bool vsync)
    : window(window), renderer(renderer), gui(window, renderer, simulator), display(display), vsync(vsync) {
    gui.init();
    // The window keeps the undo journal for Step Back, and copies the narration into its Console.
    simulator.setJournal(true);
    console::setTap(&ConsoleRing::tap, &gui.console.lines);
    simulator.insertData(loop.memoryFileName);
    lastPassTicks = SDL_GetTicksNS();
}

// The simulator's farewell line comes after the Gui is gone: the Console no longer listens.
Application::~Application() {
    console::setTap(nullptr, nullptr);
    gui.shutdown();
    SDL_DestroyRenderer(&renderer);
    SDL_DestroyWindow(&window);
    SDL_Quit();
}

double Application::secondsSinceLastPass() {
    const Uint64 now = SDL_GetTicksNS();
    const double seconds = static_cast<double>(now - lastPassTicks) / 1e9;
    lastPassTicks = now;
    return simulatedPassSeconds.value_or(seconds);
}

// The pass in which the quit event arrives still runs to its end. A file chosen in the dialog is
// taken before run control, so it is loaded in this pass and drawn in this frame. So is everything
// else the panels asked for in the last frame: the main loop carries it out before this one.
void Application::runPass() {
    SDL_Event event;
    ++quietPasses;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_EVENT_QUIT && gui.mayClose()) loop.running = false;
        gui.processEvent(event);
        quietPasses = 0;
    }
    const bool asked = gui.requests.any();
    gui.takeWindowRequests();
    if (asked || gui.requests.any() || GImGui->InputEventsQueue.Size > 0) quietPasses = 0;
    runControlPass(loop, gui, simulator, secondsSinceLastPass());
    gui.newFrame();
    gui.draw();
    gui.render();
}

void Application::waitForNextPass() {
    if (!gui.isRunning() && quietPasses >= SETTLING_PASSES) {
        // A tooltip shows once the mouse has rested on its widget a moment: no event marks that
        // moment, so the loop looks again until the tooltip is up.
        const ImGuiContext& g = *GImGui;
        const bool tooltipDue = g.HoverItemDelayIdPreviousFrame != 0 &&
                                g.HoverItemDelayTimer < g.Style.HoverDelayNormal + TOOLTIP_MARGIN_SECONDS;
        sleepUntilEvent(tooltipDue ? TOOLTIP_POLL_MS : ImGui::GetIO().WantTextInput ? CURSOR_BLINK_MS : -1);
        return;
    }
    if (vsync) return; // presenting the frame waited for the display
    const Uint64 elapsed = SDL_GetTicksNS() - lastPassTicks;
    if (elapsed < FRAME_NS) SDL_DelayNS(FRAME_NS - elapsed);
}

// Without a display SDL would look for events every millisecond; a slower look costs less and
// still answers well within a frame.
void Application::sleepUntilEvent(Sint32 timeoutMs) {
    if (display) {
        SDL_WaitEventTimeout(nullptr, timeoutMs);
        return;
    }
    const Uint64 end = timeoutMs < 0 ? UINT64_MAX : SDL_GetTicks() + static_cast<Uint64>(timeoutMs);
    while (SDL_GetTicks() < end) {
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST)) return;
        SDL_Delay(HEADLESS_POLL_MS);
    }
}

int runApplication(const PassObserver& afterPass) {
    const std::unique_ptr<Application> application = Application::start();
    if (!application) return -1;
    while (application->isRunning()) {
        application->runPass();
        if (afterPass) afterPass(application->gui, application->simulator);
        if (application->isRunning()) application->waitForNextPass();
    }
    return 0;
}
