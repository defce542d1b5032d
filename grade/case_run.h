#pragma once
// One case's run: a fresh machine with the program's bytes and the case's setup, run until it
// ends or a budget runs out, with every IN served from the case's input lists and every OUT kept.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "asm/assembly.h"
#include "grade/assignment.h"
#include "sim/kestrin.h"

struct RunLimits {
    std::uint64_t steps = 0;
    std::uint64_t tStates = 0;
    double seconds = 0;
};

struct PortWrite {
    std::uint8_t port;
    std::uint8_t value;
    std::uint64_t tState; // when the OUT ended
};

struct CaseRun {
    enum class End { HALTED, RESTART, STEP_LIMIT, T_STATE_LIMIT, TIME_LIMIT };
    End end = End::HALTED;
    std::uint8_t restart = 0; // the n of RST n, for End::RESTART
    std::unique_ptr<kestrin> machine;
    std::vector<PortWrite> outputs;
    std::uint64_t steps = 0;
    double seconds = 0;
};

// Register and flag values by their names (A ... L, BC DE HL SP PC; S Z AC P CY).
std::uint16_t registerNamed(const kestrin& machine, const std::string& name);
bool flagNamed(const kestrin& machine, const std::string& name);

// A case run a slice at a time: the window's Check gives it a little of each frame, the grader all
// it needs at once. The case's time limit counts only the time it ran, not the time between slices.
class CaseRunner {
  public:
    CaseRunner(const std::vector<PlacedByte>& program, std::uint16_t start, CpuRules rules,
               const CaseSetup& setup, const ExpectedEnd& end, const RunLimits& limits);
    // Runs on for about `seconds` at most; true once the case has ended (then run() holds how).
    bool advance(double seconds);
    bool ended() const { return finished; }
    CaseRun& run() { return result; }

  private:
    // The case's interrupts in the order they go high.
    struct InterruptQueue {
        explicit InterruptQueue(std::vector<TimedInterrupt> lines);
        bool empty() const { return next == pending.size(); }
        std::uint64_t nextTime() const { return empty() ? UINT64_MAX : pending[next].atTState; }
        void raiseDue(kestrin& machine);
        std::vector<TimedInterrupt> pending;
        std::size_t next = 0;
    };
    // Each port's values for successive INs, and how many were read; the last one stays.
    using InputLists = std::map<std::uint8_t, std::pair<std::vector<std::uint8_t>, std::size_t>>;

    // Whether the run ends before its next instruction, and why (in result.end).
    bool endsHere(double secondsSoFar);
    // Up to `count` instructions, stopping early at HLT, at the T-state limit or when the next
    // interrupt is due.
    void runInstructions(std::uint64_t count);
    // An IN or OUT, with its port served or its write kept.
    void runPortInstruction(std::uint8_t opcode);

    CaseRun result;
    kestrin& machine;
    RunLimits limits;
    InterruptQueue interrupts;
    InputLists inputs;
    bool finished = false;
};

CaseRun runCase(const std::vector<PlacedByte>& program, std::uint16_t start, CpuRules rules,
                const CaseSetup& setup, const ExpectedEnd& end, const RunLimits& limits);
