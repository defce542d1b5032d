#include "debug/watch_inspector.h"

#include "sim/kestrin.h"

void RunInspector::setProgram(const Assembly& program) {
    teacher.setProgram(program);
    profile.setProgram(program);
    restart();
}

void RunInspector::restart() {
    teacher.restart();
    profile.restart();
    trace.restart();
    lastHit.reset();
    ports.clear();
    writtenBytes.reset();
    stepsSeen = 0;
}

void RunInspector::beforeStep(const kestrin& machine) {
    lastHit.reset();
    stepWatch.begin(machine);
    if (teaching) teacher.beforeStep(stepWatch.step());
}

void RunInspector::afterStep(const kestrin& machine) {
    const WatchedStep& step = stepWatch.end(machine);
    ++stepsSeen;
    if (teaching) teacher.afterStep(step, machine);
    if (profiling) profile.afterStep(step);
    if (tracing) trace.afterStep(step);
    if (logging) {
        for (std::size_t i = 0; i < step.writeCount; ++i)
            writtenBytes.set(step.writes[i].address);
        if ((step.portIn || step.portOut) && ports.size() < PORT_LOG_DEPTH)
            ports.push_back({stepsSeen, step.pc, step.portOut, step.port, step.portValue});
    }
    if (watchlist.empty()) return;
    const FlagLayout& layout = machine.flagLayout();
    const std::uint8_t flagBits[5] = {layout.s, layout.z, layout.ac, layout.p, layout.cy};
    lastHit = watchlist.check(step, flagBits);
}
