#pragma once
// The profile of a run on its source: how often each instruction ran and the T-states it took,
// summed per source line and per subroutine (from its CALL to its RET, the routines it calls
// included), and the time those T-states take at a clock.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "asm/assembly.h"
#include "debug/watch_step.h"

inline constexpr double DEFAULT_CLOCK_HZ = 3'072'000; // a 6.144 MHz crystal, halved inside the 8085

struct LineProfile {
    std::size_t line = 0; // as the user sees it
    std::uint16_t address = 0;
    std::uint64_t times = 0;
    std::uint64_t tStates = 0;
    std::string source;
};

struct RoutineProfile {
    std::string name; // its label, or its address in hex
    std::uint16_t address = 0;
    std::uint64_t calls = 0;
    std::uint64_t tStates = 0; // from the CALL to the RET, everything it called included
};

class Profile {
  public:
    void setProgram(const Assembly& program);
    void restart();
    void afterStep(const WatchedStep& step);

    std::uint64_t totalTStates() const { return total; }
    std::uint64_t totalSteps() const { return steps; }
    // The lines that ran, in line order.
    std::vector<LineProfile> lines() const;
    // Per listed line index (the program's lines in order): times and T-states; zero for a line
    // that did not run or holds no instruction.
    const std::vector<LineProfile>& perLine() const {
        refreshLines();
        return lineTable;
    }
    // The routines called, in address order.
    std::vector<RoutineProfile> routines() const;
    // kestrin-run --profile: "PROFILE <line> <times> <T-states> <source text>" for each line run.
    std::string text() const;

  private:
    void refreshLines() const;
    std::vector<std::uint64_t> timesAt, tStatesAt; // 64 K each
    std::vector<AssembledLine> programLines;
    std::map<std::uint16_t, std::string> labels;
    mutable std::vector<LineProfile> lineTable;
    mutable bool linesStale = true;
    struct Frame {
        std::uint16_t routine;
        std::uint16_t stackPointer; // SP after the CALL pushed its return address
    };
    std::vector<Frame> callStack;
    std::map<std::uint16_t, RoutineProfile> routineTable;
    std::uint64_t total = 0, steps = 0;
};

// "0.750 ms" for 2304 T-states at 3.072 MHz: the time a T-state count takes at a clock.
std::string timeAtClock(std::uint64_t tStates, double clockHz);
