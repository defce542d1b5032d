// Speed of the execution engine with its narration.
//
// BM_ExecuteNext: instructions per second of kestrin::executeNext on a small loop, with standard
// output and standard error sent to a sink that discards everything.
// BM_LoopPass and BM_FlushFloor: one pass of the same loop against the floor of writing the same
// number of lines of the same average length, one flush per line, to the same sink. Their ratio
// is what the narration costs beyond the unavoidable flushing.
#include <benchmark/benchmark.h>

#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "sim/kestrin.h"

namespace {

// A stream buffer that accepts and drops everything, counting lines and characters.
class DiscardingBuffer : public std::streambuf {
  public:
    std::size_t lines = 0;
    std::size_t characters = 0;

  protected:
    int_type overflow(int_type ch) override {
        count(1, ch == '\n');
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* text, std::streamsize n) override {
        std::size_t newLines = 0;
        for (std::streamsize i = 0; i < n; ++i)
            newLines += text[i] == '\n';
        count(static_cast<std::size_t>(n), newLines);
        return n;
    }

  private:
    void count(std::size_t chars, std::size_t newLines) {
        characters += chars;
        lines += newLines;
    }
};

// Sends std::cout and std::cerr to one discarding buffer for its lifetime.
class Silenced {
  public:
    Silenced() : oldOut(std::cout.rdbuf(&sink)), oldErr(std::cerr.rdbuf(&sink)) {}
    ~Silenced() {
        std::cout.rdbuf(oldOut);
        std::cerr.rdbuf(oldErr);
    }
    DiscardingBuffer sink;

  private:
    std::streambuf* oldOut;
    std::streambuf* oldErr;
};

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
constexpr int LOOP_INSTRUCTIONS = 8;

void loadLoop(kestrin& sim) {
    for (std::size_t i = 0; i < LOOP.size(); ++i)
        sim.memory()[i] = LOOP[i];
    sim.pc = 0;
}

void BM_ExecuteNext(benchmark::State& state) {
    Silenced silenced;
    kestrin sim;
    loadLoop(sim);
    for (auto _ : state)
        sim.executeNext();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExecuteNext);

void BM_LoopPass(benchmark::State& state) {
    Silenced silenced;
    kestrin sim;
    loadLoop(sim);
    for (auto _ : state)
        for (int i = 0; i < LOOP_INSTRUCTIONS; ++i)
            sim.executeNext();
    state.counters["lines"] =
        benchmark::Counter(static_cast<double>(silenced.sink.lines), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoopPass);

// The lines and characters one pass of the loop writes.
std::pair<std::size_t, std::size_t> narrationOfOnePass() {
    Silenced silenced;
    kestrin sim;
    loadLoop(sim);
    for (int i = 0; i < LOOP_INSTRUCTIONS; ++i)
        sim.executeNext();
    return {silenced.sink.lines, silenced.sink.characters};
}

void BM_FlushFloor(benchmark::State& state) {
    const auto [lines, characters] = narrationOfOnePass();
    const std::string line(characters / lines - 1, 'x');
    Silenced silenced;
    for (auto _ : state)
        for (std::size_t i = 0; i < lines; ++i)
            std::cout << line << std::endl;
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_FlushFloor);

} // namespace

BENCHMARK_MAIN();
