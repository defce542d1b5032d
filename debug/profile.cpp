#include "debug/profile.h"

#include <cstdio>

void Profile::setProgram(const Assembly& program) {
    programLines = program.lines;
    labels.clear();
    for (const auto& [name, value] : program.symbols)
        labels.emplace(value, name); // the first name in order for an address with two
    restart();
}

void Profile::restart() {
    timesAt.assign(65536, 0);
    tStatesAt.assign(65536, 0);
    callStack.clear();
    routineTable.clear();
    total = steps = 0;
    linesStale = true;
}

// A routine's time runs from its CALL to the RET that takes SP back above the return address; a
// routine left by other means (a jump out, SP reloaded) is closed when SP rises past its frame.
void Profile::afterStep(const WatchedStep& step) {
    if (timesAt.empty()) restart();
    total += step.tStates;
    ++steps;
    linesStale = true;
    if (!step.interrupt) {
        ++timesAt[step.pc];
        tStatesAt[step.pc] += step.tStates;
    }
    for (const Frame& frame : callStack)
        routineTable[frame.routine].tStates += step.tStates;
    const bool call = !step.interrupt && stack_kind::pushes(step) && (step.opcode() & 0x0F) != 0x05;
    if (call) {
        RoutineProfile& routine = routineTable[step.after.pc];
        if (routine.calls == 0) {
            routine.address = step.after.pc;
            const auto label = labels.find(step.after.pc);
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X", step.after.pc);
            routine.name = label != labels.end() ? label->second : hex;
        }
        ++routine.calls;
        routine.tStates += step.tStates;
        callStack.push_back({step.after.pc, step.after.sp});
    }
    // The stack grows down: a frame is done once SP is above its return address.
    while (!callStack.empty() &&
           static_cast<std::uint16_t>(step.after.sp - callStack.back().stackPointer) >= 2 &&
           static_cast<std::uint16_t>(step.after.sp - callStack.back().stackPointer) < 0x8000)
        callStack.pop_back();
}

void Profile::refreshLines() const {
    if (!linesStale) return;
    lineTable.clear();
    for (const AssembledLine& line : programLines) {
        LineProfile row{line.number, line.address, 0, 0, line.source};
        if (!line.bytes.empty() && !timesAt.empty()) {
            row.times = timesAt[line.address];
            row.tStates = tStatesAt[line.address];
        }
        lineTable.push_back(row);
    }
    linesStale = false;
}

std::vector<LineProfile> Profile::lines() const {
    refreshLines();
    std::vector<LineProfile> ran;
    for (const LineProfile& row : lineTable)
        if (row.times > 0) ran.push_back(row);
    return ran;
}

std::vector<RoutineProfile> Profile::routines() const {
    std::vector<RoutineProfile> list;
    for (const auto& [address, routine] : routineTable)
        list.push_back(routine);
    return list;
}

std::string Profile::text() const {
    std::string out;
    for (const LineProfile& row : lines()) {
        std::string source = row.source;
        const std::size_t start = source.find_first_not_of(" \t");
        source = start == std::string::npos ? "" : source.substr(start);
        out += "PROFILE " + std::to_string(row.line) + " " + std::to_string(row.times) + " " +
               std::to_string(row.tStates) + " " + source + "\n";
    }
    return out;
}

std::string timeAtClock(std::uint64_t tStates, double clockHz) {
    const double seconds = static_cast<double>(tStates) / clockHz;
    char text[48];
    if (seconds >= 1)
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.3f us", seconds * 1e6);
    return text;
}
