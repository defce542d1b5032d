#pragma once
// A watcher of the run (watchpoints, the warnings that teach, the profile, the trace), told before
// and after every step the machine takes: an instruction, or an interrupt taken instead of one.
// The machine asks for it only while one is attached, so a run without one pays a single test a
// step (kestrin::observe).

class kestrin;

class StepObserver {
  public:
    virtual ~StepObserver() = default;
    // pc points at the instruction about to run; nothing of it has happened yet.
    virtual void beforeStep(const kestrin& machine) = 0;
    // The step is done: its writes are the memory's recorded writes.
    virtual void afterStep(const kestrin& machine) = 0;
    // Whether the run should stop after the step just done (a watchpoint hit, an endless loop).
    virtual bool wantsStop() const = 0;
};
