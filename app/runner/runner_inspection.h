#pragma once
// kestrin-run's debugger options: --watch, --teach, --profile, --trace and --record. The
// watchers are attached only when one of these is given.

#include <cstdint>
#include <memory>
#include <string>

#include "app/runner/runner_options.h"
#include "debug/watch_inspector.h"
#include "sim/kestrin.h"

// The watchers the options ask for, attached to the machine after its program is loaded; null
// when none is asked for.
std::unique_ptr<RunInspector> attachInspector(kestrin& simulator, const Options& options);

// After the run: the warnings on standard error, then the WATCH and PROFILE lines on standard
// output (the caller prints PORTS, CYCLES and STATE after them). Returns the exit status the
// watchers give the run (3 for a watchpoint hit, 2 for an endless loop), if any.
std::optional<int> reportInspection(const RunInspector& inspector, const Options& options);

// The trace and the lab record, written atomically; false (with the error told) when one could
// not be written.
bool writeInspectionFiles(const RunInspector& inspector, const kestrin& simulator, const Options& options,
                          std::uint64_t steps, const std::string& result);
