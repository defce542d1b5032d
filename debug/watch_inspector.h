#pragma once
// The debugger's watchers of a run, together: watchpoints, the warnings that teach, the profile,
// the trace and the lab log (the ports used and the memory written, for the lab record). Attached
// to the machine (kestrin::observe) only while one of them is on, so that a run with none costs
// nothing more.

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "debug/profile.h"
#include "debug/teach.h"
#include "debug/trace.h"
#include "debug/watch.h"
#include "debug/watch_step.h"
#include "sim/step_observer.h"

// One IN or OUT of the run, for the lab record's port log.
struct PortUse {
    std::uint64_t step;
    std::uint16_t pc;
    bool out;
    std::uint8_t port, value;
};

class RunInspector : public StepObserver {
  public:
    static constexpr std::size_t PORT_LOG_DEPTH = 1000;

    // Which watchers are on. Watchpoints are on while the list holds any.
    bool teaching = false;
    bool profiling = false;
    bool tracing = false;
    bool logging = false; // the port log and the memory written

    Watchlist watchlist;
    Teacher teacher;
    Profile profile;
    Trace trace;

    // Whether any watcher is on: only then is it worth attaching.
    bool active() const { return teaching || profiling || tracing || logging || !watchlist.empty(); }
    // A program was loaded: the teacher and the profile learn its lines, and everything restarts.
    void setProgram(const Assembly& program);
    // RESET, or a new run of the same program.
    void restart();
    // Memory or registers changed between steps (an edit, Step Back, a memory file loaded).
    void machineEdited() { teacher.machineEdited(); }

    // The watchpoint the last step hit (none once the run goes on).
    const std::optional<WatchHit>& hit() const { return lastHit; }
    const std::vector<PortUse>& portLog() const { return ports; }
    const std::bitset<65536>& written() const { return writtenBytes; }

    void beforeStep(const kestrin& machine) override;
    void afterStep(const kestrin& machine) override;
    bool wantsStop() const override { return lastHit.has_value() || (teaching && teacher.endlessLoop()); }

  private:
    StepWatch stepWatch;
    std::optional<WatchHit> lastHit;
    std::vector<PortUse> ports;
    std::bitset<65536> writtenBytes;
    std::uint64_t stepsSeen = 0;
};
