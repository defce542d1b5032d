// Frames per second of the full main window, headless (dummy video driver, software renderer):
// the Memory View laying out only its visible rows against listing all 4096 rows every frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <imgui.h>

#include "app/application.h"

namespace {

double framesPerSecond[2] = {0, 0};

void mainWindowFrames(benchmark::State& state) {
    const bool listEveryRow = state.range(0) != 0;
    const std::unique_ptr<Application> application = Application::start();
    if (!application) {
        state.SkipWithError("no window");
        return;
    }
    ImGui::GetIO().IniFilename = nullptr;
    application->gui.memoryViewListsEveryRow = listEveryRow;
    application->runPass(); // the first frame builds the font atlas

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        application->runPass();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    framesPerSecond[listEveryRow] = static_cast<double>(state.iterations()) / elapsed.count();
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(listEveryRow ? "naive: all 4096 rows" : "clipped: visible rows");
}

// Frames per second by the wall clock, as the user sees them, in the counter as in the summary.
BENCHMARK(mainWindowFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (framesPerSecond[0] > 0 && framesPerSecond[1] > 0)
        std::printf("Main window: clipped %.0f frames/s, naive %.0f frames/s, ratio %.1f\n",
                    framesPerSecond[0], framesPerSecond[1], framesPerSecond[0] / framesPerSecond[1]);
    return 0;
}
