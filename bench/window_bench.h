#pragma once
// What the window's benchmarks share: the process's CPU time, standard output led away while the
// narration is not what is measured, and a window started for a benchmark.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include <imgui.h>

#include "app/application.h"

inline double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Standard output goes to /dev/null while it lives: the narration is not what is measured.
class Silenced {
  public:
    Silenced() : saved(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~Silenced() {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }

  private:
    int saved;
};

// The window started for a benchmark, its first frame drawn, keeping no settings file; none (and
// the benchmark skipped) when no window can be opened.
inline std::unique_ptr<Application> startWindow(benchmark::State& state) {
    std::unique_ptr<Application> application = Application::start();
    if (!application) {
        state.SkipWithError("no window");
        return nullptr;
    }
    ImGui::GetIO().IniFilename = nullptr;
    application->runPass(); // the first frame builds the font atlas
    return application;
}
