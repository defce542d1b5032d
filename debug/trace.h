#pragma once
// The instruction trace: the last steps of the run, each with its address, bytes, registers and
// flags after it and the T-states it took, kept in a ring. The Trace tab lists it; kestrin-run
// --trace and File > Export Trace write it as CSV.

#include <cstdint>
#include <string>
#include <vector>

#include "debug/watch_step.h"

struct TraceEntry {
    std::uint64_t step = 0; // 1 for the first step since the trace started
    std::uint16_t pc = 0;
    bool interrupt = false;
    std::uint8_t size = 0;
    std::uint8_t bytes[3] = {};
    std::uint8_t a = 0, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0, flags = 0;
    std::uint16_t sp = 0;
    std::uint8_t tStates = 0;

    // "MVI A, 05H", or "interrupt to 003C".
    std::string instruction() const;
};

class Trace {
  public:
    static constexpr std::size_t DEFAULT_DEPTH = 100000;
    explicit Trace(std::size_t depth = DEFAULT_DEPTH) : depth(depth) {}
    void restart();
    void afterStep(const WatchedStep& step);
    // Step Back undid the newest step: it leaves the trace.
    void dropNewest();

    std::size_t size() const { return count; }
    // The i-th kept entry, oldest first.
    const TraceEntry& at(std::size_t i) const { return ring[(next + depth - count + i) % depth]; }
    std::uint64_t steps() const { return stepCount; }

    // The header and one line per kept entry: step,pc,bytes,instruction,A,B,C,D,E,H,L,SP,FLAGS,T-states.
    std::string csv() const;
    static std::string csvLine(const TraceEntry& entry);
    static constexpr const char* CSV_HEADER = "step,pc,bytes,instruction,A,B,C,D,E,H,L,SP,FLAGS,T-states";

  private:
    std::size_t depth;
    std::vector<TraceEntry> ring;
    std::size_t next = 0, count = 0;
    std::uint64_t stepCount = 0;
};
