#pragma once
// The program's spine: SDL start-up, the simulator and the Gui, the main loop, shut-down.

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <SDL3/SDL.h>

#include "app/control/main_loop.h"
#include "app/gui.h"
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
    // Never waits: pacing is waitForNextPass's.
    void runPass();
    // Between passes of the interactive loop: sleeps until an event comes or the next pass is
    // due (secondsUntilNextPass), but not longer than atMostSeconds.
    void waitForNextPass(double atMostSeconds = std::numeric_limits<double>::infinity());
    // How long the loop may sleep before its next pass unless input comes first: until Play's next
    // instruction, the text cursor's blink or a tooltip is due, or, while nothing runs and ImGui
    // has settled, for ever (infinity). A frame is drawn only in a pass, so a window that plays
    // one instruction a second draws about one frame a second. Passes come at most 60 times a
    // second, and at most RUNNING_FRAMES_PER_SECOND times while a program runs.
    double secondsUntilNextPass() const;
    bool isRunning() const { return loop.running; }
    // Loads the program file in the next pass as Load File does, failures shown in the File View
    // alike: `kestrin PROGRAM` (a desktop's Open With, a file dropped on kestrin.exe). A share link
    // (`kestrin 'https://.../#p=...'`) opens its program in the editor instead.
    void loadAtStart(std::string path) {
        if (!gui.openLink(path)) gui.state.requests.chooseFile(std::move(path));
    }

    SDL_Window& window;
    SDL_Renderer& renderer;
    kestrin simulator;
    Gui gui;
    MainLoopState loop;
    // Play's clock: the time between passes, or, when set, this fixed time per pass (scripts and
    // tests, so that they play the same on every machine).
    std::optional<double> simulatedPassSeconds;
    // A load that takes longer than this gets frames of its own with its progress (see
    // showLoadProgress); a quick one is done before the user could read them.
    double loadProgressDelaySeconds = 0.25;

  private:
    Application(SDL_Window& window, SDL_Renderer& renderer, bool display);
    // The window's events into the GUI (and a quit or a dropped file into the main loop).
    void takeEvents();
    double secondsSinceLastPass();
    bool showLoadProgress(double done);
    void sleepUntilEvent(Sint32 timeoutMs);

    bool display;
    Uint64 lastPassTicks = 0;
    // Passes since anything happened: an event, input still queued in ImGui (which hands a key's
    // press and release, or a click's, to different frames), or a request the main loop carried
    // out. ImGui needs a few frames after that to settle (a released button, a window that sized
    // itself) before the loop may sleep.
    int quietPasses = 0;
    // The load under way: when it began, when its progress was last drawn, whether it was cancelled.
    Uint64 loadStartTicks = 0;
    Uint64 loadFrameTicks = 0;
    bool loadCancelled = false;
};

// Where the first window opens: 1280 x 720 at a content scale of 1, grown by the display's scale
// (2560 x 1440 on a 4K screen at 200 %), never larger than the part of the screen free for windows
// (`usable`), and centred in it, so that no edge is off-screen.
SDL_Rect firstWindowPlace(const SDL_Rect& usable, float contentScale);

// Called after every pass of the main loop; tests use it to post events or inspect state.
using PassObserver = std::function<void(Gui&, kestrin&)>;

// Returns 0 after the window was closed, -1 when SDL, the window or the renderer failed. A
// programFile is loaded in the first pass (Application::loadAtStart).
int runApplication(const PassObserver& afterPass = {}, const std::optional<std::string>& programFile = {});
