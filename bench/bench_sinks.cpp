// Narration at the speed of the place it goes to: kestrin-run narrating a loop, and the window
// narrating Execute All of a loop (a script, dummy video driver), with their two streams led to
// every pair of places a shell can give them (a terminal, a file, a pipe, the null device; each to
// its own place, or both to one), one run each, seconds per run. Beside them, the floor each place
// sets: the same bytes copied there by cat. A grading script's `2>/dev/null` or `> out 2> err`
// should cost what the bytes cost, not a write() per line.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/sink_run.h"

namespace {

const Sink SINKS[] = {Sink::TERMINAL, Sink::FILE, Sink::PIPE, Sink::NULL_DEVICE};

std::filesystem::path besideThisProgram(const char* name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

struct Timed {
    SinkCase sinks;
    double seconds;
};

double secondsOf(const std::vector<Timed>& runs, const SinkCase& wanted) {
    for (const Timed& run : runs)
        if (run.sinks.out == wanted.out && run.sinks.err == wanted.err && run.sinks.sharing == wanted.sharing)
            return run.seconds;
    return -1;
}

// Runs the program into every place once and prints the seconds as a matrix: a row for each place
// of standard output, a column for each place of standard error, and one for both to that place.
// Returns false when a run did not end with the status expected.
bool timeEveryPlace(const char* title, const std::vector<std::string>& argv, int status,
                    const std::filesystem::path& folder, std::vector<Timed>* timed = nullptr) {
    std::printf("%s, seconds per run:\n", title);
    std::vector<Timed> runs;
    bool allRan = true;
    for (const SinkCase& sinks : everySinkCase()) {
        const SinkRun run = runWithSinks(argv, sinks, folder);
        if (run.status != status) {
            std::printf("  %-40s failed (status %d)\n", sinks.name().c_str(), run.status);
            allRan = false;
            continue;
        }
        runs.push_back({sinks, run.seconds});
    }
    if (timed) *timed = runs;
    if (runs.empty()) return false;
    std::printf("  %-22s", "stdout \\ stderr");
    for (Sink err : SINKS)
        std::printf("%11s", sinkName(err));
    std::printf("%13s\n", "both to it");
    for (Sink out : SINKS) {
        std::printf("  %-22s", sinkName(out));
        for (Sink err : SINKS)
            std::printf("%11.2f", secondsOf(runs, {out, err}));
        std::printf("%13.2f\n", secondsOf(runs, {out, out, Sharing::ONE_PLACE}));
    }
    std::printf("  one terminal by two names (/dev/tty for stderr): %.2f\n",
                secondsOf(runs, {Sink::TERMINAL, Sink::TERMINAL, Sharing::TWO_NAMES}));
    const auto [fastest, slowest] = std::minmax_element(
        runs.begin(), runs.end(), [](const Timed& a, const Timed& b) { return a.seconds < b.seconds; });
    std::printf("  fastest %.2f s (%s), slowest %.2f s (%s)\n", fastest->seconds,
                fastest->sinks.name().c_str(), slowest->seconds, slowest->sinks.name().c_str());
    // The floor: both streams' bytes, as one file holds them, copied into each place by cat.
    const SinkRun both = runWithSinks(argv, {Sink::FILE, Sink::FILE, Sharing::ONE_PLACE}, folder);
    std::filesystem::rename(folder / "out.txt", folder / "narration.txt");
    std::printf("  the same %.0f MB copied by cat into:", static_cast<double>(both.out.size()) / 1e6);
    for (Sink sink : SINKS) {
        const SinkRun copy = runWithSinks({"/bin/cat", (folder / "narration.txt").string()},
                                          {sink, Sink::NULL_DEVICE}, folder);
        std::printf(" %s %.2f s%s", sinkName(sink), copy.seconds, sink == Sink::NULL_DEVICE ? "\n" : ",");
    }
    return allRan;
}

// The window's narrated Execute All in instructions per second (its start and load taken off:
// the seconds of a script that loads the program and stops), and over kestrin-run's rate into the
// same places.
void printWindowRates(const std::vector<Timed>& window, double windowInstructions, double startSeconds,
                      const std::vector<Timed>& runner, double runnerInstructions) {
    std::printf(
        "The window's Execute All, million instructions/s (over kestrin-run's rate), started in %.2f s:\n",
        startSeconds);
    std::printf("  %-22s", "stdout \\ stderr");
    for (Sink err : SINKS)
        std::printf("%15s", sinkName(err));
    std::printf("%15s\n", "both to it");
    const auto cell = [&](const SinkCase& sinks) {
        const double seconds = secondsOf(window, sinks) - startSeconds;
        const double runnerSeconds = secondsOf(runner, sinks);
        if (seconds <= 0 || runnerSeconds <= 0) return std::printf("%15s", "-");
        const double rate = windowInstructions / seconds;
        return std::printf("%8.2f (%4.2f)", rate / 1e6, rate / (runnerInstructions / runnerSeconds));
    };
    for (Sink out : SINKS) {
        std::printf("  %-22s", sinkName(out));
        for (Sink err : SINKS)
            cell({out, err});
        cell({out, out, Sharing::ONE_PLACE});
        std::printf("\n");
    }
}

} // namespace

int main() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrin_bench_sinks_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Registers, memory, the stack and a jump: narration on both streams.
    std::ofstream(folder / "endless.asm")
        << "LOOP:\nINR A\nMOV B, A\nADD B\nLXI H, 2000H\nMOV M, A\nPUSH B\nPOP D\nJMP LOOP\n";
    // The same kinds of instruction, 50,000 times round, then HLT: 350,002 instructions.
    std::ofstream(folder / "counted.asm")
        << "LXI D, 50000\nLOOP:\nMOV M, E\nPUSH D\nPOP B\nDCX D\nMOV A, D\nORA E\nJNZ LOOP\nHLT\n";
    std::ofstream(folder / "run.script")
        << "choose-file counted.asm\nclick Load File\nclick Execute All\nuntil-halted 1000000\nstate\n";
    std::ofstream(folder / "start.script") << "choose-file counted.asm\nclick Load File\nstate\n";
    constexpr double COUNTED_INSTRUCTIONS = 350002, RUNNER_INSTRUCTIONS = 1000000;

    const std::string runner = besideThisProgram("kestrin-run").string();
    std::vector<Timed> runnerRuns, windowRuns;
    bool allRan = timeEveryPlace("kestrin-run narrating 1,000,000 instructions",
                                 {runner, "--max-steps", "1000000", "endless.asm"}, 2, folder, &runnerRuns);
    const SinkRun quiet = runWithSinks({runner, "--quiet", "--max-steps", "1000000", "endless.asm"},
                                       {Sink::NULL_DEVICE, Sink::NULL_DEVICE}, folder);
    if (quiet.status == 2) std::printf("  --quiet to /dev/null: %.2f s\n", quiet.seconds);

    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1); // the window's settings stay in the folder
    const std::filesystem::path window = besideThisProgram("kestrin");
    if (std::filesystem::exists(window)) {
        allRan = timeEveryPlace("The window narrating Execute All of 350,002 instructions (a script)",
                                {window.string(), "--script", "run.script"}, 0, folder, &windowRuns) &&
                 allRan;
        const SinkRun start =
            runWithSinks({window.string(), "--script", "start.script"}, {Sink::FILE, Sink::FILE}, folder);
        if (start.status == 0)
            printWindowRates(windowRuns, COUNTED_INSTRUCTIONS, start.seconds, runnerRuns,
                             RUNNER_INSTRUCTIONS);
    }
    std::filesystem::remove_all(folder);
    return allRan ? 0 : 1;
}
