// Speed of the execution engine, quiet and narrated.
//
// BM_Quiet: instructions per second of kestrin::executeNext with the narration switched off, on a
// loop of register, memory, stack and jump instructions.
// BM_QuietJournal: the same, with the undo journal of Step Back on; over BM_Quiet, what keeping
// every instruction undoable costs.
// BM_NarratedInProcess: the same loop narrated into a buffer that discards everything: the cost of
// building the narration alone.
// BM_NarratedRunner/devnull and /pipe: the real kestrin-run narrating the loop, both streams into
// /dev/null or into a pipe that this process drains; lines per second.
// BM_FlushFloor/devnull and /pipe: the floor the issue compares against: a process that writes
// the same lines, one write() per line, to the same place; lines per second.
// The narrated runner's lines per second over the floor's is what block buffering gains.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "sim/kestrin.h"
#include "tests/stream_capture.h"

namespace {

// An endless loop of eight instructions touching registers, memory, the stack and a jump.
const std::vector<std::uint8_t> LOOP = {
    0x3C,             // 0000 INR A
    0x47,             // 0001 MOV B, A
    0x80,             // 0002 ADD B
    0x21, 0x00, 0x20, // 0003 LXI H, 2000h
    0x77,             // 0006 MOV M, A
    0xC5,             // 0007 PUSH B
    0xD1,             // 0008 POP D
    0xC3, 0x00, 0x00, // 0009 JMP 0000h
};
constexpr const char* LOOP_SOURCE =
    "LOOP:\nINR A\nMOV B, A\nADD B\nLXI H, 2000H\nMOV M, A\nPUSH B\nPOP D\nJMP LOOP\n";
constexpr const char* RUNNER_STEPS = "200000";

void loadLoop(kestrin& sim) {
    for (std::size_t i = 0; i < LOOP.size(); ++i)
        sim.memory()[i] = LOOP[i];
    sim.pc = 0;
}

// The loop run without narration, one instruction an iteration: the instructions per second.
void runQuietLoop(benchmark::State& state, kestrin& sim) {
    sim.setNarration(false);
    loadLoop(sim);
    for (auto _ : state)
        sim.executeNext();
    sim.setNarration(true);
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Quiet(benchmark::State& state) {
    kestrin sim;
    runQuietLoop(state, sim);
}
// Wall-clock time: the rate is what a waiting user or grader sees.
BENCHMARK(BM_Quiet)->UseRealTime();

void BM_QuietJournal(benchmark::State& state) {
    kestrin sim;
    sim.setJournal(true);
    runQuietLoop(state, sim);
    state.counters["undoable"] = static_cast<double>(sim.undoableSteps());
}
BENCHMARK(BM_QuietJournal)->UseRealTime();

void BM_NarratedInProcess(benchmark::State& state) {
    DiscardingBuffer sink;
    std::streambuf* oldOut = std::cout.rdbuf(&sink);
    std::streambuf* oldErr = std::cerr.rdbuf(&sink);
    {
        kestrin sim;
        loadLoop(sim);
        for (auto _ : state)
            sim.executeNext();
    }
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NarratedInProcess)->UseRealTime();

// --- Real processes writing to real file descriptors ---

std::filesystem::path runnerPath() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kestrin-run";
}

std::filesystem::path loopProgram() {
    static const std::filesystem::path path = [] {
        const auto file = std::filesystem::temp_directory_path() /
                          ("kestrin_bench_loop_" + std::to_string(getpid()) + ".asm");
        std::ofstream(file) << LOOP_SOURCE;
        return file;
    }();
    return path;
}

enum Sink { DEV_NULL, PIPE };

// Runs child() in a new process with standard output and standard error on the sink; for a pipe,
// this process reads and drops everything until the child closes it. Returns when it has exited.
template <typename Child> void inChildProcess(Sink sink, Child child) {
    int fds[2] = {-1, -1};
    if (sink == PIPE && pipe(fds) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
        const int target = sink == PIPE ? fds[1] : open("/dev/null", O_WRONLY);
        dup2(target, STDOUT_FILENO);
        dup2(target, STDERR_FILENO);
        if (sink == PIPE) close(fds[0]);
        child();
        _exit(0);
    }
    if (sink == PIPE) {
        close(fds[1]);
        char buffer[1 << 16];
        while (read(fds[0], buffer, sizeof buffer) > 0) {
        }
        close(fds[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

void execRunner() {
    const std::string runner = runnerPath().string();
    const std::string program = loopProgram().string();
    execl(runner.c_str(), runner.c_str(), "--max-steps", RUNNER_STEPS, program.c_str(), nullptr);
}

// The narration of the runner's run, line by line, captured once.
const std::vector<std::string>& transcript() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> result;
        int fds[2];
        if (pipe(fds) != 0) return result;
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            execRunner();
            _exit(127);
        }
        close(fds[1]);
        std::string text;
        char buffer[1 << 16];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        close(fds[0]);
        waitpid(pid, nullptr, 0);
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            result.push_back(text.substr(start, end - start + 1));
        return result;
    }();
    return lines;
}

void reportLines(benchmark::State& state) {
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(transcript().size() * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lines"] = static_cast<double>(transcript().size());
}

void BM_NarratedRunner(benchmark::State& state, Sink sink) {
    transcript();
    for (auto _ : state)
        inChildProcess(sink, execRunner);
    reportLines(state);
}
BENCHMARK_CAPTURE(BM_NarratedRunner, devnull, DEV_NULL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_NarratedRunner, pipe, PIPE)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FlushFloor(benchmark::State& state, Sink sink) {
    const std::vector<std::string>& lines = transcript();
    for (auto _ : state)
        inChildProcess(sink, [&] {
            for (const std::string& line : lines)
                if (write(STDOUT_FILENO, line.data(), line.size()) < 0) break;
        });
    reportLines(state);
}
BENCHMARK_CAPTURE(BM_FlushFloor, devnull, DEV_NULL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FlushFloor, pipe, PIPE)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
