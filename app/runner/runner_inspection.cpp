#include "app/runner/runner_inspection.h"

#include <cstdio>
#include <iostream>

#include "debug/lab_record.h"
#include "io/file_writer.h"
#include "log/console_log.h"
#include "log/excerpt.h"

namespace {

constexpr int EXIT_ENDLESS_LOOP = 2; // as the step limit would end it, only sooner
constexpr int EXIT_WATCHPOINT = 3;

bool writeFile(const std::string& text, const std::string& path, const std::string& what) {
    try {
        writeFileAtomically(path, text);
        return true;
    } catch (const FileWriteError& error) {
        std::cout.flush();
        std::cerr << "Error: cannot write " << what << " " << excerpt(path) << "\n"
                  << error.cause() << std::endl;
        return false;
    }
}

std::string hex2(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// What the lab bench put into the run, as the record lists it.
std::vector<std::string> benchInputs(const Options& options) {
    std::vector<std::string> inputs;
    if (options.loadMemory)
        inputs.push_back("Memory file " + *options.loadMemory + " loaded before the program");
    for (const auto& [port, value] : options.inputs)
        inputs.push_back("Input port " + hex2(port) + "H switches: " + hex2(value) + "H");
    for (const ScheduledInterrupt& interrupt : options.interrupts)
        inputs.push_back(std::string(factsOf(interrupt.line).name) + " raised at T-state " +
                         std::to_string(interrupt.atTState));
    if (options.sid) inputs.push_back("SID pin held at 1");
    return inputs;
}

} // namespace

std::unique_ptr<RunInspector> attachInspector(kestrin& simulator, const Options& options) {
    const bool wanted =
        !options.watchpoints.empty() || options.teach || options.profile || options.trace || options.record;
    if (!wanted) return nullptr;
    auto inspector = std::make_unique<RunInspector>();
    for (const Watchpoint& watchpoint : options.watchpoints)
        inspector->watchlist.add(watchpoint);
    inspector->teaching = options.teach;
    for (const Lesson lesson : options.teachOff)
        inspector->teacher.setEnabled(lesson, false);
    inspector->teacher.setInterruptsCanArrive(!options.interrupts.empty());
    inspector->profiling = options.profile || options.record.has_value();
    inspector->tracing = options.trace.has_value();
    inspector->logging = options.record.has_value();
    inspector->setProgram(simulator.loadedProgram());
    simulator.observe(inspector.get());
    return inspector;
}

std::optional<int> reportInspection(const RunInspector& inspector, const Options& options) {
    std::optional<int> status;
    if (options.teach && !inspector.teacher.warnings().empty()) {
        std::cout.flush();
        for (const TeachWarning& warning : inspector.teacher.warnings())
            std::cerr << warning.report() << "\n";
        std::cerr.flush();
    }
    if (options.teach && inspector.teacher.endlessLoop()) status = EXIT_ENDLESS_LOOP;
    if (inspector.hit()) {
        std::cout << inspector.hit()->line() << std::endl;
        status = EXIT_WATCHPOINT;
    }
    if (options.profile) std::cout << inspector.profile.text() << std::flush;
    return status;
}

bool writeInspectionFiles(const RunInspector& inspector, const kestrin& simulator, const Options& options,
                          std::uint64_t steps, const std::string& result) {
    bool written = true;
    if (options.trace) written = writeFile(inspector.trace.csv(), *options.trace, "the trace") && written;
    if (options.record) {
        LabRecordFacts facts;
        facts.title = options.program.substr(options.program.find_last_of("/\\") + 1);
        facts.aim = options.aim;
        facts.inputs = benchInputs(options);
        facts.steps = steps;
        facts.result = result;
        written = writeFile(labRecordHtml(facts, simulator, inspector), *options.record, "the lab record") &&
                  written;
    }
    return written;
}
