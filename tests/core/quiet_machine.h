#pragma once
// A machine for tests of whole programs under the Intel 8085's rules (interrupts, devices): its
// narration off while the test runs, a program in the extended syntax started at its start address.
#include <string>
#include <vector>

#include "log/console_log.h"
#include "sim/kestrin.h"

struct QuietMachine {
    kestrin machine;
    QuietMachine() {
        console::setNarrating(false);
        machine.setRules(CpuRules::INTEL_8085);
    }
    ~QuietMachine() { console::setNarrating(true); }
    QuietMachine(const QuietMachine&) = delete;
    QuietMachine& operator=(const QuietMachine&) = delete;

    void load(const std::vector<std::string>& lines) {
        machine.loadProgramLines(lines, 0, Syntax::EXTENDED);
        machine.pc = machine.loadedProgram().startAddress;
    }
    // Bounded, so that a program that never halts fails its test instead of hanging it.
    void stepUntilHalted() {
        for (int i = 0; i < 100 && !machine.isHalted(); ++i)
            machine.executeNext();
    }
};
