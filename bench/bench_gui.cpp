// The window, headless (dummy video driver, software renderer) unless SDL_VIDEODRIVER says
// otherwise (SDL_VIDEODRIVER=x11 DISPLAY=:7 under Xvfb):
//  - frames per second of the full main window, the Memory View laying out only its visible rows
//    against listing all 4096 rows every frame;
//  - the CPU an idle window uses (no program, paused), as a share of one core;
//  - Execute All on an endless loop, narration to /dev/null (and into the Console panel):
//    instructions and frames per second, with Step Back's journal on (as the window runs) and off,
//    against the same instructions executed in a bare loop as kestrin-run does;
//  - narrated Execute All with standard output and standard error going to a file, as
//    `kestrin > run.log 2>&1` runs it, against kestrin-run narrating the same program into a
//    file, measured one after the other in the same run: instructions per second and their ratio;
//  - Pause (F5) pressed while narrated Execute All runs, at moments spread over the passes: the
//    milliseconds until the machine is paused, the longest and the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include <imgui.h>

#include "app/application.h"
#include "bench/window_bench.h"
#include "log/console_log.h"

namespace {

using Clock = std::chrono::steady_clock;

double framesPerSecond[2] = {0, 0};
double idleCoreShare = -1;
double executeAllRate = 0, executeAllFrames = 0, bareRate = 0, unjournaledRate = 0;
double windowIntoFileRate = 0, runnerIntoFileRate = 0;
// The same per second of processor time the run used: what the machine's other load leaves alone.
double windowIntoFileCpuRate = 0, runnerIntoFileCpuRate = 0;
double longestPauseMs = -1, meanPauseMs = -1, pausedRunRate = 0;

void mainWindowFrames(benchmark::State& state) {
    const bool listEveryRow = state.range(0) != 0;
    const std::unique_ptr<Application> application = startWindow(state);
    if (!application) return;
    application->gui.state.memoryPanel.memoryViewListsEveryRow = listEveryRow;
    const auto start = Clock::now();
    for (auto _ : state)
        application->runPass();
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    framesPerSecond[listEveryRow] = static_cast<double>(state.iterations()) / elapsed.count();
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(listEveryRow ? "naive: all 4096 rows" : "clipped: visible rows");
}

// The interactive loop, idle for three seconds after it has settled for one: the CPU time it
// takes per second of wall time. An idle loop sleeps until an event comes, so SDL's timer thread
// takes the readings and sends the quit event.
struct IdleReadings {
    double cpuStart = 0, cpuEnd = 0;
};

Uint32 SDLCALL startReading(void* readings, SDL_TimerID, Uint32) {
    static_cast<IdleReadings*>(readings)->cpuStart = processCpuSeconds();
    return 0;
}

Uint32 SDLCALL endReading(void* readings, SDL_TimerID, Uint32) {
    static_cast<IdleReadings*>(readings)->cpuEnd = processCpuSeconds();
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
    return 0;
}

void idleWindowCpu(benchmark::State& state) {
    constexpr Uint32 SETTLE_MS = 1000, MEASURE_MS = 3000;
    for (auto _ : state) {
        IdleReadings readings;
        bool timersSet = false;
        const int result = runApplication([&](Gui&, kestrin&) {
            if (std::exchange(timersSet, true)) return;
            SDL_AddTimer(SETTLE_MS, startReading, &readings);
            SDL_AddTimer(SETTLE_MS + MEASURE_MS, endReading, &readings);
        });
        if (result != 0) state.SkipWithError("no window");
        idleCoreShare = (readings.cpuEnd - readings.cpuStart) / (MEASURE_MS / 1000.0);
        state.counters["core %"] = idleCoreShare * 100;
    }
}

constexpr const char* ENDLESS_LOOP = "LOOP:\nINR A\nDCR B\nJMP LOOP\n";

// Execute All as the window runs it: each pass one slice of execution, then a frame. Argument 0
// switches the undo journal off.
void executeAllInWindow(benchmark::State& state) {
    const bool journal = state.range(0) != 0;
    const std::unique_ptr<Application> application = startWindow(state);
    if (!application) return;
    application->simulator.setJournal(journal);
    Gui& gui = application->gui;
    const Silenced quiet;
    gui.state.editor.codeBuffer = ENDLESS_LOOP;
    gui.state.requests.assemblePressed();
    application->runPass();
    gui.state.requests.executeAllPressed();
    const std::uint64_t stepsBefore = application->loop.steps;
    const auto start = Clock::now();
    for (auto _ : state)
        application->runPass();
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    const double rate = static_cast<double>(application->loop.steps - stepsBefore) / elapsed.count();
    (journal ? executeAllRate : unjournaledRate) = rate;
    if (journal) executeAllFrames = static_cast<double>(state.iterations()) / elapsed.count();
    state.counters["instr/s"] = rate;
    state.counters["frames/s"] = static_cast<double>(state.iterations()) / elapsed.count();
    state.SetLabel(journal ? "journal on (the window)" : "journal off");
}

// The same program executed in a bare loop, as kestrin-run does, for comparison.
void executeInBareLoop(benchmark::State& state) {
    kestrin simulator;
    const Silenced quiet;
    simulator.loadProgramLines({"LOOP:", "INR A", "DCR B", "JMP LOOP"}, 0);
    simulator.setStart(0, "memory.csv");
    std::uint64_t executed = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        simulator.executeNext();
        ++executed;
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    bareRate = static_cast<double>(executed) / elapsed.count();
    state.counters["instr/s"] = bareRate;
}

// The loop both narrate: registers, memory, the stack and a jump.
constexpr const char* NARRATED_LOOP =
    "LOOP:\nINR A\nMOV B, A\nADD B\nLXI H, 2000H\nMOV M, A\nPUSH B\nPOP D\nJMP LOOP\n";
constexpr double WINDOW_SECONDS = 3.0;
constexpr const char* RUNNER_STEPS = "5000000";

std::filesystem::path besideThisProgram(const char* name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

// Points standard output and standard error at one new file, as a shell's "> file 2>&1" does.
void bothStreamsInto(const std::filesystem::path& file) {
    const int descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(descriptor, STDOUT_FILENO);
    dup2(descriptor, STDERR_FILENO);
    close(descriptor);
}

struct Rates {
    double perSecond = 0, perCpuSecond = 0;
};

// Runs body in a child process and returns the rates it wrote into its pipe (zeros if none).
template <typename Body> Rates inChild(Body body) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Rates result = body();
        if (write(fds[1], &result, sizeof result) != sizeof result) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    Rates result;
    if (read(fds[0], &result, sizeof result) != sizeof result) result = {};
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return result;
}

// The window as `kestrin > file 2>&1` runs it (main() adapts the console to the file): Execute
// All on the loop, pass after pass with its frames, for a few seconds.
Rates windowNarratingIntoFile(const std::filesystem::path& file) {
    return inChild([&] {
        bothStreamsInto(file);
        console::adaptToStreams();
        const std::unique_ptr<Application> application = Application::start();
        if (!application) return Rates{};
        ImGui::GetIO().IniFilename = nullptr;
        Gui& gui = application->gui;
        gui.state.editor.codeBuffer = NARRATED_LOOP;
        gui.state.requests.assemblePressed();
        application->runPass();
        gui.state.requests.executeAllPressed();
        application->runPass();
        const std::uint64_t before = application->loop.steps;
        const auto start = Clock::now();
        const double cpuStart = processCpuSeconds();
        std::chrono::duration<double> elapsed{};
        while (elapsed.count() < WINDOW_SECONDS) {
            application->runPass();
            application->waitForNextPass();
            elapsed = Clock::now() - start;
        }
        const auto executed = static_cast<double>(application->loop.steps - before);
        return Rates{executed / elapsed.count(), executed / (processCpuSeconds() - cpuStart)};
    });
}

// kestrin-run narrating the same loop into a file: instructions per second of the whole run.
Rates runnerNarratingIntoFile(const std::filesystem::path& file, const std::filesystem::path& program) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        bothStreamsInto(file);
        const std::string runner = besideThisProgram("kestrin-run").string();
        execl(runner.c_str(), runner.c_str(), "--max-steps", RUNNER_STEPS, program.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 2) return {}; // 2: the step limit ended it
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    const double steps = std::stod(RUNNER_STEPS);
    return Rates{steps / elapsed.count(), steps / (seconds(usage.ru_utime) + seconds(usage.ru_stime))};
}

void narratedExecuteAllIntoFile(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::filesystem::path program =
        folder / ("kestrin_bench_narrated_" + std::to_string(getpid()) + ".asm");
    const std::filesystem::path output =
        folder / ("kestrin_bench_narrated_" + std::to_string(getpid()) + ".log");
    std::ofstream(program) << NARRATED_LOOP;
    for (auto _ : state) {
        const Rates window = windowNarratingIntoFile(output);
        const Rates runner = runnerNarratingIntoFile(output, program);
        windowIntoFileRate = window.perSecond;
        windowIntoFileCpuRate = window.perCpuSecond;
        runnerIntoFileRate = runner.perSecond;
        runnerIntoFileCpuRate = runner.perCpuSecond;
    }
    std::filesystem::remove(program);
    std::filesystem::remove(output);
    if (windowIntoFileRate == 0 || runnerIntoFileRate == 0) state.SkipWithError("a run failed");
    state.counters["window instr/s"] = windowIntoFileRate;
    state.counters["runner instr/s"] = runnerIntoFileRate;
}

// Both standard streams go to /dev/null while it lives.
class BothSilenced {
  public:
    BothSilenced() : savedOut(dup(STDOUT_FILENO)), savedErr(dup(STDERR_FILENO)) {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~BothSilenced() {
        console::flush();
        dup2(savedOut, STDOUT_FILENO);
        dup2(savedErr, STDERR_FILENO);
        close(savedOut);
        close(savedErr);
    }

  private:
    int savedOut, savedErr;
};

// F5 pressed by a timer thread while the main loop is somewhere in its pass, as a user's key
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
        if (down)
            press->pushedAtNs =
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        SDL_PushEvent(&event);
    }
    return 0;
}

// Narrated Execute All (both streams to the null device, and the Console panel), paused with F5
// after 300 to 500 ms of running: the time from the key to the paused machine.
void pauseDuringNarratedExecuteAll(benchmark::State& state) {
    const std::unique_ptr<Application> application = startWindow(state);
    if (!application) return;
    const BothSilenced silenced;
    console::adaptToStreams();
    Gui& gui = application->gui;
    gui.state.editor.codeBuffer = NARRATED_LOOP;
    gui.state.requests.assemblePressed();
    application->runPass();
    double longest = 0, total = 0, runSeconds = 0;
    std::uint64_t presses = 0, executed = 0;
    for (auto _ : state) {
        KeyPress press;
        press.window = SDL_GetWindowID(&application->window);
        const std::uint64_t before = application->loop.steps;
        gui.state.requests.executeAllPressed();
        const auto start = Clock::now();
        SDL_AddTimer(300 + static_cast<Uint32>(presses * 37 % 200), pressF5, &press);
        while (!gui.state.report.runState.paused || press.pushedAtNs == 0) {
            application->runPass();
            if (Clock::now() - start > std::chrono::seconds(5)) break;
        }
        const auto now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
        const double ms = press.pushedAtNs == 0 ? 5000 : (now.count() - press.pushedAtNs) / 1e6;
        longest = std::max(longest, ms);
        total += ms;
        ++presses;
        executed += application->loop.steps - before;
        runSeconds += std::chrono::duration<double>(Clock::now() - start).count() - ms / 1e3;
        application->runPass(); // the key's release
    }
    longestPauseMs = longest;
    meanPauseMs = total / static_cast<double>(presses);
    pausedRunRate = static_cast<double>(executed) / runSeconds;
    state.counters["longest ms"] = longest;
    state.counters["mean ms"] = meanPauseMs;
    state.counters["instr/s"] = pausedRunRate;
}

BENCHMARK(mainWindowFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(idleWindowCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(executeAllInWindow)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(executeInBareLoop)->MinTime(1.0)->UseRealTime();
BENCHMARK(narratedExecuteAllIntoFile)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(pauseDuringNarratedExecuteAll)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (framesPerSecond[0] > 0 && framesPerSecond[1] > 0)
        std::printf("Main window: clipped %.0f frames/s, naive %.0f frames/s, ratio %.1f\n",
                    framesPerSecond[0], framesPerSecond[1], framesPerSecond[0] / framesPerSecond[1]);
    if (idleCoreShare >= 0) std::printf("Idle window: %.2f %% of one core\n", idleCoreShare * 100);
    if (executeAllRate > 0 && bareRate > 0)
        std::printf("Execute All: %.0f instructions/s at %.0f frames/s; bare loop %.0f instructions/s; "
                    "ratio %.2f\n",
                    executeAllRate, executeAllFrames, bareRate, executeAllRate / bareRate);
    if (executeAllRate > 0 && unjournaledRate > 0)
        std::printf("Step Back's journal: Execute All at %.2f of its speed without it\n",
                    executeAllRate / unjournaledRate);
    if (windowIntoFileRate > 0 && runnerIntoFileRate > 0)
        std::printf("Narrated into a file: window %.0f instructions/s, kestrin-run %.0f instructions/s, "
                    "ratio %.2f\n",
                    windowIntoFileRate, runnerIntoFileRate, windowIntoFileRate / runnerIntoFileRate);
    if (windowIntoFileCpuRate > 0 && runnerIntoFileCpuRate > 0)
        std::printf("  per second of processor time: window %.0f, kestrin-run %.0f, ratio %.2f\n",
                    windowIntoFileCpuRate, runnerIntoFileCpuRate,
                    windowIntoFileCpuRate / runnerIntoFileCpuRate);
    if (longestPauseMs >= 0)
        std::printf("Pause (F5) during narrated Execute All (%.0f instructions/s): answered within %.0f ms "
                    "at the longest, %.0f ms on average\n",
                    pausedRunRate, longestPauseMs, meanPauseMs);
    return 0;
}
