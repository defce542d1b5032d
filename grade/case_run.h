#pragma once
// One case's run: a fresh machine with the program's bytes and the case's setup, run until it
// ends or a budget runs out, with every IN served from the case's input lists and every OUT kept.

#include <cstdint>
#include <memory>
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

CaseRun runCase(const std::vector<PlacedByte>& program, std::uint16_t start, CpuRules rules,
                const CaseSetup& setup, const ExpectedEnd& end, const RunLimits& limits);
