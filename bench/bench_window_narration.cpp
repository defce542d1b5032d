// The window's narrated Execute All against kestrin-run's narration, into the same places, in one
// run: for every pair of places a shell can give the two standard streams (a terminal, a file, a
// pipe, the null device; each to its own place, or both to one), the window runs a narrated loop
// for a few seconds as a user's window runs it (dummy video driver, a pass every frame, narration
// into the Console panel as well), then kestrin-run narrates the same loop into the same places.
// Printed: both rates in million instructions per second and their ratio, the same per second of
// processor time (what a loaded machine's other work leaves alone), and how long the window takes
// to stop the run when Pause (F5) is pressed at moments spread over its passes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/application.h"
#include "bench/window_bench.h"
#include "log/console_log.h"
#include "tests/sink_run.h"

namespace {

using Clock = std::chrono::steady_clock;

// Registers, memory, the stack and a jump: narration on both streams.
constexpr const char* NARRATED_LOOP =
    "LOOP:\nINR A\nMOV B, A\nADD B\nLXI H, 2000H\nMOV M, A\nPUSH B\nPOP D\nJMP LOOP\n";
constexpr double WINDOW_SECONDS = 2.0;
constexpr int PAUSES = 5;
constexpr const char* RUNNER_STEPS = "500000";

std::filesystem::path besideThisProgram(const char* name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

struct WindowFigures {
    double perSecond = 0, perCpuSecond = 0;
    double longestStopMs = -1, meanStopMs = -1;
};

// F5 pressed by SDL's timer thread while the main loop is somewhere in its pass, as a user's key
// comes: the moment it was pushed.
struct KeyPress {
    SDL_WindowID window = 0;
    std::atomic<std::int64_t> pushedAtNs{0};
};

Uint32 SDLCALL pressF5(void* context, SDL_TimerID, Uint32) {
    auto* press = static_cast<KeyPress*>(context);
    for (const bool down : {true, false}) {
        SDL_Event event{};
        event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        event.key.windowID = press->window;
        event.key.key = SDLK_F5;
        event.key.scancode = SDL_SCANCODE_F5;
        event.key.down = down;
        if (down) press->pushedAtNs = nowNs();
        SDL_PushEvent(&event);
    }
    return 0;
}

// Passes of the interactive loop, each followed by its wait, until done() or the time is up.
template <typename Done> void runPasses(Application& application, double atMostSeconds, Done done) {
    const auto start = Clock::now();
    while (!done() && std::chrono::duration<double>(Clock::now() - start).count() < atMostSeconds) {
        application.runPass();
        application.waitForNextPass();
    }
}

// In the child whose streams lead to the places: the window as `kestrin` runs it there (main()
// adapts the console to the streams first), Execute All on the loop for WINDOW_SECONDS, then
// Execute All paused with F5 after 200 to 400 ms of running, PAUSES times.
WindowFigures windowNarrating() {
    console::adaptToStreams();
    const std::unique_ptr<Application> application = Application::start();
    if (!application) return {};
    ImGui::GetIO().IniFilename = nullptr;
    Gui& gui = application->gui;
    gui.state.editor.codeBuffer = NARRATED_LOOP;
    gui.state.requests.assemblePressed();
    application->runPass();
    gui.state.requests.executeAllPressed();
    application->runPass();
    WindowFigures figures;
    const std::uint64_t before = application->loop.steps;
    const auto start = Clock::now();
    const double cpuStart = processCpuSeconds();
    runPasses(*application, WINDOW_SECONDS, [] { return false; });
    const auto executed = static_cast<double>(application->loop.steps - before);
    figures.perSecond = executed / std::chrono::duration<double>(Clock::now() - start).count();
    figures.perCpuSecond = executed / (processCpuSeconds() - cpuStart);

    double longest = 0, total = 0;
    for (int press = 0; press < PAUSES; ++press) {
        const bool paused = gui.state.report.runState.paused;
        if (paused) gui.state.requests.executeAllPressed();
        KeyPress key;
        key.window = SDL_GetWindowID(&application->window);
        SDL_AddTimer(200 + static_cast<Uint32>(press * 47 % 200), pressF5, &key);
        runPasses(*application, 5, [&] { return key.pushedAtNs != 0 && gui.state.report.runState.paused; });
        const double ms = key.pushedAtNs == 0 ? 5000 : static_cast<double>(nowNs() - key.pushedAtNs) / 1e6;
        longest = std::max(longest, ms);
        total += ms;
        application->runPass(); // the key's release
    }
    figures.longestStopMs = longest;
    figures.meanStopMs = total / PAUSES;
    return figures;
}

// Runs body in a child process with its two standard streams led as sinks says (as runWithSinks
// leads a program's), draining the terminal or pipe meanwhile. The child's result comes back
// through a file in folder.
template <typename Result>
Result inChildWithSinks(Result (*body)(), const SinkCase& sinks, const std::filesystem::path& folder) {
    using namespace sink_detail;
    std::string outBytes, errBytes;
    const bool onePlace = sinks.sharing != Sharing::APART;
    Place out = open(sinks.out, folder / "out.txt", &outBytes);
    Place err = onePlace ? Place{} : open(sinks.err, folder / "err.txt", &errBytes);
    const std::filesystem::path resultFile = folder / "result.bin";
    std::filesystem::remove(resultFile);
    const pid_t child = fork();
    if (child == 0) {
        if (sinks.out == Sink::TERMINAL || sinks.err == Sink::TERMINAL) {
            setsid();
            ioctl(sinks.out == Sink::TERMINAL ? out.write : err.write, TIOCSCTTY, 0);
        }
        dup2(out.write, STDOUT_FILENO);
        if (sinks.sharing == Sharing::TWO_NAMES)
            dup2(::open("/dev/tty", O_WRONLY), STDERR_FILENO);
        else
            dup2(onePlace ? out.write : err.write, STDERR_FILENO);
        for (int descriptor : {out.write, out.read, err.write, err.read})
            if (descriptor > STDERR_FILENO) close(descriptor);
        const Result result = body();
        std::ofstream(resultFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(&result), sizeof result);
        console::flush();
        _exit(0);
    }
    for (Place* place : {&out, &err})
        if (place->write >= 0) close(place->write);
    drain({&out, &err});
    waitpid(child, nullptr, 0);
    for (Place* place : {&out, &err})
        if (place->read >= 0) close(place->read);
    Result result{};
    std::ifstream(resultFile, std::ios::binary).read(reinterpret_cast<char*>(&result), sizeof result);
    return result;
}

struct RunnerFigures {
    double perSecond = 0, perCpuSecond = 0;
};

RunnerFigures runnerNarrating(const SinkCase& sinks, const std::filesystem::path& folder) {
    const std::string runner = besideThisProgram("kestrin-run").string();
    const double cpuBefore = childrenCpuSeconds();
    const SinkRun run = runWithSinks({runner, "--max-steps", RUNNER_STEPS, "endless.asm"}, sinks, folder);
    if (run.status != 2) return {}; // 2: the step limit ended it
    const double steps = std::stod(RUNNER_STEPS);
    return {steps / run.seconds, steps / (childrenCpuSeconds() - cpuBefore)};
}

} // namespace

int main() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrin_bench_window_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "endless.asm") << NARRATED_LOOP;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1); // the window's settings stay in the folder

    std::printf("Narrated Execute All in the window against kestrin-run, into the same places:\n");
    std::printf("  %-36s %21s %21s %14s %15s\n", "", "million instr/s", "per CPU second", "",
                "Pause (F5), ms");
    std::printf("  %-36s %7s %7s %6s %7s %7s %6s %7s %7s\n", "standard output / error", "window", "runner",
                "ratio", "window", "runner", "ratio", "longest", "mean");
    bool allRan = true;
    double lowestRate = 1e18, lowestRatio = 1e18, lowestCpuRatio = 1e18, longestStop = 0;
    for (const SinkCase& sinks : everySinkCase()) {
        const WindowFigures window = inChildWithSinks(windowNarrating, sinks, folder);
        const RunnerFigures runner = runnerNarrating(sinks, folder);
        if (window.perSecond <= 0 || runner.perSecond <= 0) {
            std::printf("  %-36s failed\n", sinks.name().c_str());
            allRan = false;
            continue;
        }
        const double ratio = window.perSecond / runner.perSecond;
        const double cpuRatio = window.perCpuSecond / runner.perCpuSecond;
        std::printf("  %-36s %7.2f %7.2f %6.2f %7.2f %7.2f %6.2f %7.0f %7.0f\n", sinks.name().c_str(),
                    window.perSecond / 1e6, runner.perSecond / 1e6, ratio, window.perCpuSecond / 1e6,
                    runner.perCpuSecond / 1e6, cpuRatio, window.longestStopMs, window.meanStopMs);
        lowestRate = std::min(lowestRate, window.perSecond);
        lowestRatio = std::min(lowestRatio, ratio);
        lowestCpuRatio = std::min(lowestCpuRatio, cpuRatio);
        longestStop = std::max(longestStop, window.longestStopMs);
    }
    if (allRan)
        std::printf("  the window at its slowest %.2f million instr/s, at least %.2f of kestrin-run's rate "
                    "(%.2f per CPU second); Pause answered within %.0f ms\n",
                    lowestRate / 1e6, lowestRatio, lowestCpuRatio, longestStop);
    std::filesystem::remove_all(folder);
    return allRan ? 0 : 1;
}
