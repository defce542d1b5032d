#pragma once
// The lab record a student hands in, as one self-contained HTML page that prints on A4: aim, the
// program with addresses and bytes, the inputs, the observations (registers, flags by name,
// memory, the port log, T-states and time) and the result. File > Lab Record and kestrin-run
// --record write it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "debug/watch_inspector.h"
#include "sim/kestrin.h"

struct LabRecordFacts {
    std::string title;               // the program's file name
    std::string aim;                 // empty: the comment lines at the top of the program
    std::vector<std::string> inputs; // "Port 81 switches: 3F", "Memory file data.csv loaded"
    // The memory to show; empty: the bytes the run wrote, in ranges.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> memoryRanges;
    std::uint64_t steps = 0;
    double clockHz = DEFAULT_CLOCK_HZ;
    std::string result; // "Halted at 0012.", "Stopped by the step limit."
};

// The aim a program states in the comment lines at its top, without the semicolons.
std::string aimFromComments(const Assembly& program);

std::string labRecordHtml(const LabRecordFacts& facts, const kestrin& machine, const RunInspector& inspector);

// The bytes the run wrote, as ranges of addresses next to each other.
std::vector<std::pair<std::uint16_t, std::uint16_t>> writtenRanges(const std::bitset<65536>& written);
