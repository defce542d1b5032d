#include "app/control/inspection.h"

#include <cstdio>
#include <optional>

#include "debug/lab_record.h"

void takeInspectionRequests(GuiState& gui, kestrin& simulator) {
    Requests& asked = gui.requests;
    RunInspector& inspector = gui.report.inspector;
    for (const Watchpoint& watchpoint : asked.watchesAdded)
        inspector.watchlist.add(watchpoint);
    for (const Watchpoint& watchpoint : asked.watchesRemoved) {
        const auto& all = inspector.watchlist.all();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == watchpoint) inspector.watchlist.remove(i--);
    }
    for (const auto& [lesson, on] : asked.lessons)
        inspector.teacher.setEnabled(lesson, on);
    asked.watchesAdded.clear();
    asked.watchesRemoved.clear();
    asked.lessons.clear();
    inspector.teaching = inspector.profiling = inspector.tracing = inspector.logging = true;
    // Under the Intel 8085's rules the Lab's keys can raise an interrupt at any moment.
    inspector.teacher.setInterruptsCanArrive(simulator.rules() == CpuRules::INTEL_8085);
    simulator.observe(&inspector);
}

void inspectProgram(GuiState& gui, const kestrin& simulator) {
    gui.report.inspector.setProgram(gui.report.program.fileLoaded ? simulator.loadedProgram() : Assembly{});
    gui.report.watchStop.clear();
}

void machineEdited(GuiState& gui) {
    gui.report.inspector.machineEdited();
}

// An endless loop is told in the Console and marked, but the window's run goes on, as the student
// asked: Pause stops it.
bool stopForWatch(GuiState& gui) {
    const std::optional<WatchHit>& hit = gui.report.inspector.hit();
    if (!hit) return false;
    gui.report.watchStop = "Watchpoint " + hit->watchpoint.text() + ": " + hit->sentence();
    gui.report.runState.pause();
    return true;
}

void tellNewWarnings(GuiState& gui) {
    for (const TeachWarning& warning : gui.report.inspector.teacher.takeNew())
        gui.console.lines.write(warning.report() + "\n");
}

std::string traceCsv(const GuiState& gui) {
    return gui.report.inspector.trace.csv();
}

std::string labRecord(const GuiState& gui, const kestrin& simulator, std::uint64_t steps) {
    LabRecordFacts facts;
    const ProgramSource& source = gui.report.program.source;
    facts.title = source.kind == ProgramSource::Kind::FILE
                      ? source.path.substr(source.path.find_last_of("/\\") + 1)
                      : "program from the code editor";
    facts.aim = gui.debug.aim;
    const PortLatches& ports = simulator.ports();
    for (std::size_t port = 0; port < ports.inputs.size(); ++port) {
        if (!ports.inputs[port]) continue;
        char line[48];
        std::snprintf(line, sizeof line, "Input port %02XH switches: %02XH", static_cast<unsigned>(port),
                      static_cast<unsigned>(*ports.inputs[port]));
        facts.inputs.push_back(line);
    }
    if (!gui.report.loadedMemoryFile.empty())
        facts.inputs.push_back("Memory file " + gui.report.loadedMemoryFile + " loaded");
    facts.steps = steps;
    facts.clockHz = gui.debug.clockMHz * 1e6;
    char pc[8];
    std::snprintf(pc, sizeof pc, "%04X", static_cast<unsigned>(static_cast<std::uint16_t>(simulator.pc - 1)));
    facts.result = simulator.isHalted() ? std::string("The program halted at ") + pc + " after " +
                                              std::to_string(steps) + " instructions."
                                        : "The program had not halted when the record was written (" +
                                              std::to_string(steps) + " instructions).";
    if (!gui.report.watchStop.empty()) facts.result += " " + gui.report.watchStop + ".";
    return labRecordHtml(facts, simulator, gui.report.inspector);
}
