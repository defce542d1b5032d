// The window, headless (dummy video driver, software renderer) unless SDL_VIDEODRIVER says
// otherwise (SDL_VIDEODRIVER=x11 DISPLAY=:7 under Xvfb):
//  - frames per second of the full main window, the Memory View laying out only its visible rows
//    against listing all 4096 rows every frame;
//  - the CPU an idle window uses (no program, paused), as a share of one core;
//  - Execute All on an endless loop, narration to /dev/null (and into the Console panel):
//    instructions and frames per second, with Step Back's journal on (as the window runs) and off,
//    against the same instructions executed in a bare loop as kestrin-run does.
// The narrated Execute All against kestrin-run into every place of the two streams, and Pause
// while it runs, are bench_window_narration's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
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

BENCHMARK(mainWindowFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(idleWindowCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(executeAllInWindow)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(executeInBareLoop)->MinTime(1.0)->UseRealTime();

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
    return 0;
}
