#include "app/application.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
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
constexpr double INTERACTIVE_FRAMES_PER_SECOND = 60;

// Without a display there is nothing to draw on; say where the window does work.
void explainMissingDisplay() {
    std::fprintf(stderr, "hint: the window needs a display: run it in a desktop session or under Xvfb "
                         "(Xvfb :5 & DISPLAY=:5 kestrin); kestrin-run needs no display\n");
}

// SDL's dummy and offscreen drivers have no display: nothing to synchronise with, and no way to
// block until an event comes.
bool hasDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    return name != "dummy" && name != "offscreen";
}

// ImGui applies a scroll asked for in one frame (the File View following the marked line, the
// Console its end) and sizes a window that fits its contents only in the next one.
bool imguiWantsAnotherFrame() {
    for (const ImGuiWindow* window : GImGui->Windows) {
        if (!window->WasActive) continue;
        if (window->ScrollTarget.x != FLT_MAX || window->ScrollTarget.y != FLT_MAX ||
            window->AutoFitFramesX > 0 || window->AutoFitFramesY > 0 ||
            window->HiddenFramesCannotSkipItems > 0)
            return true;
    }
    return false;
}

} // namespace

SDL_Rect firstWindowPlace(const SDL_Rect& usable, float contentScale) {
    constexpr float BASE_WIDTH = 1280, BASE_HEIGHT = 720;
    const float scale = std::clamp(contentScale, 0.5f, 4.0f);
    const int width = std::min(usable.w, static_cast<int>(std::lround(BASE_WIDTH * scale)));
    const int height = std::min(usable.h, static_cast<int>(std::lround(BASE_HEIGHT * scale)));
    return {usable.x + (usable.w - width) / 2, usable.y + (usable.h - height) / 2, width, height};
}

namespace {

// Sizes and places the window for its screen before it is shown. Without a display (the dummy
// driver) there is no screen to fit: the window keeps its 1280 x 720.
void fitToScreen(SDL_Window& window) {
    const float density = SDL_GetWindowPixelDensity(&window);
    const float scale = SDL_GetWindowDisplayScale(&window);
    SDL_Rect usable{};
    if (density <= 0 || scale <= 0 ||
        !SDL_GetDisplayUsableBounds(SDL_GetDisplayForWindow(&window), &usable) || usable.w <= 0 ||
        usable.h <= 0)
        return;
    const SDL_Rect place = firstWindowPlace(usable, scale / density);
    SDL_SetWindowSize(&window, place.w, place.h);
    SDL_SetWindowPosition(&window, place.x, place.y);
}

} // namespace

std::unique_ptr<Application> Application::start() {
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "SDL_Init Error: %s\n", SDL_GetError());
        explainMissingDisplay();
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow(
        WINDOW_TITLE, 1280, 720, SDL_WINDOW_HIGH_PIXEL_DENSITY | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow Error: %s\n", SDL_GetError());
        SDL_Quit();
        return nullptr;
    }
    if (hasDisplay()) fitToScreen(*window);
    SDL_ShowWindow(window);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, nullptr);
    if (renderer == nullptr) {
        std::fprintf(stderr, "SDL_CreateRenderer Error: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }
    const bool display = hasDisplay();
    if (display) SDL_SetRenderVSync(renderer, 1);
    return std::unique_ptr<Application>(new Application(*window, *renderer, display));
}

Application::Application(SDL_Window& window, SDL_Renderer& renderer, bool display)
    : window(window), renderer(renderer), gui(window, renderer, simulator), display(display) {
    gui.init();
    // The window keeps the undo journal for Step Back, and copies the narration into its Console.
    simulator.setJournal(true);
    console::setTap(&ConsoleRing::tap, &gui.state.console.lines);
    simulator.insertData(loop.memoryFileName);
    lastPassTicks = SDL_GetTicksNS();
    loop.loadProgress = [this](double done) { return showLoadProgress(done); };
    loop.inputWaiting = [] {
        SDL_PumpEvents();
        return SDL_HasEvent(SDL_EVENT_KEY_DOWN) ||
               SDL_HasEvents(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_EVENT_MOUSE_BUTTON_UP);
    };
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
    ++quietPasses;
    takeEvents();
    const bool asked = gui.state.requests != Requests{} || gui.state.windowRequests != WindowRequests{};
    gui.takeWindowRequests();
    if (asked || gui.state.requests != Requests{} || GImGui->InputEventsQueue.Size > 0) quietPasses = 0;
    runControlPass(loop, gui.state, simulator, secondsSinceLastPass());
    // A run that ended its slice because a key or a button came: this frame answers it (Pause is
    // carried out at the start of the next pass), not the frame after.
    if (loop.inputFirst) takeEvents();
    const Uint64 frameStart = SDL_GetTicksNS();
    gui.newFrame();
    gui.draw();
    gui.render();
    frameTook(loop, static_cast<double>(SDL_GetTicksNS() - frameStart) / 1e9);
    // Flushed once a pass (the window's, a script's or the browser's), the narration in a
    // terminal, file or pipe is never more than a frame behind.
    console::flush();
}

void Application::takeEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_EVENT_QUIT && gui.mayClose()) loop.running = false;
        // A file dropped onto the window loads as a file chosen with Load File.
        if (event.type == SDL_EVENT_DROP_FILE && event.drop.data != nullptr)
            gui.state.requests.chooseFile(event.drop.data);
        gui.processEvent(event);
        quietPasses = 0;
    }
}

// Called from inside a load, between the frames of its pass. A load that has taken longer than a
// moment gets frames of its own, a few a second: the panels as they are, with a progress box over
// them. What the panels ask for meanwhile is dropped (the box is the only thing that answers);
// requests taken before the load are put back for the main loop. Closing the window cancels the
// load and is then asked again in the next pass.
bool Application::showLoadProgress(double done) {
    constexpr Uint64 FRAME_EVERY_NS = 1'000'000'000 / RUNNING_FRAMES_PER_SECOND;
    const auto firstFrameAfterNs = static_cast<Uint64>(loadProgressDelaySeconds * 1e9);
    const Uint64 now = SDL_GetTicksNS();
    if (done == 0) {
        loadStartTicks = now;
        loadCancelled = false;
    }
    if (loadCancelled) return false;
    if (now - loadStartTicks < firstFrameAfterNs || now - loadFrameTicks < FRAME_EVERY_NS) return true;
    loadFrameTicks = now;
    SDL_Event event;
    while (!loadCancelled && SDL_PollEvent(&event)) {
        if (event.type == SDL_EVENT_QUIT) {
            loadCancelled = true;
            SDL_PushEvent(&event);
        } else {
            gui.processEvent(event);
        }
    }
    const Requests pending = gui.state.requests;
    const WindowRequests pendingForWindow = gui.state.windowRequests;
    gui.newFrame();
    gui.draw();
    if (!gui.drawLoadProgress(done)) loadCancelled = true;
    gui.render();
    gui.state.requests = pending;
    gui.state.windowRequests = pendingForWindow;
    return !loadCancelled;
}

double Application::secondsUntilNextPass() const {
    // On a simulated clock a pass takes no time.
    const double sinceLastPass =
        simulatedPassSeconds ? 0 : static_cast<double>(SDL_GetTicksNS() - lastPassTicks) / 1e9;
    const bool running = gui.isRunning();
    double wait = secondsUntilRunIsDue(loop, gui.state, simulator);
    if (quietPasses < SETTLING_PASSES || imguiWantsAnotherFrame()) wait = 0;
    if (wait == std::numeric_limits<double>::infinity()) {
        // A tooltip shows once the mouse has rested on its widget a moment: no event marks that
        // moment, so the loop looks again until the tooltip is up.
        const ImGuiContext& g = *GImGui;
        const bool tooltipDue = g.HoverItemDelayIdPreviousFrame != 0 &&
                                g.HoverItemDelayTimer < g.Style.HoverDelayNormal + TOOLTIP_MARGIN_SECONDS;
        if (tooltipDue)
            wait = TOOLTIP_POLL_MS / 1000.0;
        else if (ImGui::GetIO().WantTextInput)
            wait = CURSOR_BLINK_MS / 1000.0;
        else
            return wait;
    }
    const double frame = 1.0 / (running ? RUNNING_FRAMES_PER_SECOND : INTERACTIVE_FRAMES_PER_SECOND);
    return std::max(wait, frame - sinceLastPass);
}

void Application::waitForNextPass(double atMostSeconds) {
    const double wait = std::min(secondsUntilNextPass(), atMostSeconds);
    if (wait <= 0) return;
    if (wait == std::numeric_limits<double>::infinity()) {
        sleepUntilEvent(-1);
        return;
    }
    sleepUntilEvent(static_cast<Sint32>(std::ceil(wait * 1000)));
}

// Without a display SDL would look for events every millisecond; a slower look costs less and
// still answers well within a frame.
void Application::sleepUntilEvent(Sint32 timeoutMs) {
    if (display) {
        SDL_WaitEventTimeout(nullptr, timeoutMs);
        return;
    }
    const Uint64 end = timeoutMs < 0 ? UINT64_MAX : SDL_GetTicks() + static_cast<Uint64>(timeoutMs);
    for (Uint64 now = SDL_GetTicks(); now < end; now = SDL_GetTicks()) {
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST)) return;
        SDL_Delay(static_cast<Uint32>(std::min<Uint64>(HEADLESS_POLL_MS, end - now)));
    }
}

int runApplication(const PassObserver& afterPass, const std::optional<std::string>& programFile) {
    const std::unique_ptr<Application> application = Application::start();
    if (!application) return -1;
    if (programFile) application->loadAtStart(*programFile);
    while (application->isRunning()) {
        application->runPass();
        if (afterPass) afterPass(application->gui, application->simulator);
        if (application->isRunning()) application->waitForNextPass();
    }
    return 0;
}
