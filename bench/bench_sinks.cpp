// Narration at the speed of the place it goes to: kestrin-run narrating the same loop with its two
// streams led to every pair of places a shell can give them (a terminal, a file, a pipe, the null
// device; each to its own place, or both to one), one run each, seconds per run. A grading script's
// `2>/dev/null` or `> out 2> err` should cost what the bytes cost, not a write() per line.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/sink_run.h"

namespace {

constexpr const char* STEPS = "1000000";
// Registers, memory, the stack and a jump: narration on both streams.
constexpr const char* LOOP =
    "LOOP:\nINR A\nMOV B, A\nADD B\nLXI H, 2000H\nMOV M, A\nPUSH B\nPOP D\nJMP LOOP\n";

std::filesystem::path besideThisProgram(const char* name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

} // namespace

int main() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrin_bench_sinks_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "loop.asm") << LOOP;
    const std::string runner = besideThisProgram("kestrin-run").string();
    const std::vector<std::string> narrated = {runner, "--max-steps", STEPS, "loop.asm"};

    std::printf("kestrin-run narrating %s instructions, seconds per run:\n", STEPS);
    struct Timed {
        SinkCase sinks;
        double seconds;
    };
    std::vector<Timed> runs;
    bool failed = false;
    for (const SinkCase& sinks : everySinkCase()) {
        const SinkRun run = runWithSinks(narrated, sinks, folder);
        if (run.status != 2) { // the step limit ends the loop
            std::printf("  %-40s failed (status %d)\n", sinks.name().c_str(), run.status);
            failed = true;
            continue;
        }
        runs.push_back({sinks, run.seconds});
    }
    const SinkRun quiet = runWithSinks({runner, "--quiet", "--max-steps", STEPS, "loop.asm"},
                                       {Sink::NULL_DEVICE, Sink::NULL_DEVICE}, folder);
    // The floor each place sets: the same bytes (both streams as one file holds them) copied there
    // by cat.
    const SinkRun both = runWithSinks(narrated, {Sink::FILE, Sink::FILE, Sharing::ONE_PLACE}, folder);
    std::filesystem::rename(folder / "out.txt", folder / "narration.txt");
    const std::vector<std::string> copy = {"/bin/cat", (folder / "narration.txt").string()};
    std::vector<std::pair<Sink, double>> floors;
    for (Sink sink : {Sink::TERMINAL, Sink::FILE, Sink::PIPE, Sink::NULL_DEVICE})
        floors.emplace_back(sink, runWithSinks(copy, {sink, Sink::NULL_DEVICE}, folder).seconds);
    std::filesystem::remove_all(folder);
    if (runs.empty()) return 1;

    const Sink sinks[] = {Sink::TERMINAL, Sink::FILE, Sink::PIPE, Sink::NULL_DEVICE};
    std::printf("  %-22s", "stdout \\ stderr");
    for (Sink err : sinks)
        std::printf("%11s", sinkName(err));
    std::printf("%13s\n", "both to it");
    const auto secondsOf = [&](const SinkCase& wanted) {
        for (const Timed& run : runs)
            if (run.sinks.out == wanted.out && run.sinks.err == wanted.err &&
                run.sinks.sharing == wanted.sharing)
                return run.seconds;
        return -1.0;
    };
    for (Sink out : sinks) {
        std::printf("  %-22s", sinkName(out));
        for (Sink err : sinks)
            std::printf("%11.2f", secondsOf({out, err}));
        std::printf("%13.2f\n", secondsOf({out, out, Sharing::ONE_PLACE}));
    }
    std::printf("  one terminal by two names (/dev/tty for stderr): %.2f\n",
                secondsOf({Sink::TERMINAL, Sink::TERMINAL, Sharing::TWO_NAMES}));
    const auto [fastest, slowest] = std::minmax_element(
        runs.begin(), runs.end(), [](const Timed& a, const Timed& b) { return a.seconds < b.seconds; });
    std::printf("  fastest %.2f s (%s), slowest %.2f s (%s): %.1f times\n", fastest->seconds,
                fastest->sinks.name().c_str(), slowest->seconds, slowest->sinks.name().c_str(),
                slowest->seconds / fastest->seconds);
    if (quiet.status == 2) std::printf("  --quiet to /dev/null: %.2f s\n", quiet.seconds);
    std::printf("  the same %.0f MB copied by cat into:", static_cast<double>(both.out.size()) / 1e6);
    for (const auto& [sink, seconds] : floors)
        std::printf(" %s %.2f s,", sinkName(sink), seconds);
    std::printf(" the floor each place sets\n");
    return failed ? 1 : 0;
}
