// The 8085's interrupt lines under the Intel rules, against the data sheet: priority, masks, the
// RST 7.5 latch, EI's delay (and TRAP outside it), TRAP, HLT waiting for an interrupt, an
// interrupt inside a routine; SIM and RIM bit by bit; RESET IN; the stop RST ending a program for
// good; Step Back over an interrupt's entry, not over the wiring; Kestrin's own rules untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "log/console_log.h"
#include "sim/kestrin.h"
#include "sim/lab_run.h"
#include "tests/core/quiet_machine.h"

namespace {

// Every routine appends its mark at HL (a log from 2000H on), enables interrupts again and returns,
// so the order in which interrupts were taken can be read back from memory. A program that brings
// its own routine for a restart address (an ORG there) replaces the standard one.
std::vector<std::string> withRoutines(const std::vector<std::string>& main) {
    std::vector<std::string> lines;
    for (const char* address : {"0024", "002C", "0034", "003C"}) {
        const std::string org = std::string("ORG ") + address + "H";
        if (std::find(main.begin(), main.end(), org) != main.end()) continue;
        lines.insert(lines.end(), {org, std::string("MVI M, ") + (address + 2) + "H", "INX H", "EI", "RET"});
    }
    lines.insert(lines.end(), {"ORG 0100H", "START: LXI SP, 3000H", "LXI H, 2000H"});
    lines.insert(lines.end(), main.begin(), main.end());
    lines.push_back("END START");
    return lines;
}

struct Bench : QuietMachine {
    void load(const std::vector<std::string>& main) { QuietMachine::load(withRoutines(main)); }
    // The marks the routines left, in the order they ran.
    std::vector<int> marks() {
        std::vector<int> found;
        for (std::uint16_t at = 0x2000; machine.memory()[at] != 0; ++at)
            found.push_back(machine.memory()[at]);
        return found;
    }
};

constexpr auto TRAP = InterruptLine::TRAP;
constexpr auto R75 = InterruptLine::RST7_5;
constexpr auto R65 = InterruptLine::RST6_5;
constexpr auto R55 = InterruptLine::RST5_5;

TEST(Interrupts, AreTakenAsTheDataSheetSays) {
    struct Case {
        std::string name;
        std::vector<std::string> main;
        std::vector<ScheduledInterrupt> schedule;
        std::vector<int> marks;
    };
    // The set-up (LXI SP, LXI H) takes 20 T-states; lines due at 100 find the program in HLT.
    const std::vector<Case> cases = {
        {"priority: TRAP, 7.5, 6.5, 5.5",
         {"EI", "HLT", "HLT"},
         {{R55, 100}, {R65, 100}, {R75, 100}, {TRAP, 100}},
         {0x24, 0x3C, 0x34, 0x2C}},
        {"masked lines wait; TRAP is never masked",
         {"MVI A, 0BH", "SIM", "EI", "HLT", "HLT"},
         {{R55, 100}, {R65, 100}, {R75, 100}, {TRAP, 100}},
         {0x24, 0x3C}},
        {"disabled: no line but TRAP is taken", {"HLT", "HLT"}, {{R55, 100}, {R65, 100}, {R75, 100}}, {}},
        {"TRAP is taken while disabled", {"HLT", "HLT"}, {{TRAP, 100}}, {0x24}},
        // Taken at once, the routine would write its mark over the 11H.
        {"EI lets in only after the next instruction",
         {"MVI M, 11H", "EI", "INX H", "HLT", "HLT"},
         {{R65, 0}},
         {0x11, 0x34}},
        // Both lines go high while EI executes (T-states 30-34). TRAP ignores IE and so its delay:
        // it is taken before INX H, its mark over the 11H; RST 7.5 waits for INX H.
        {"TRAP raised during EI is taken right after it",
         {"MVI M, 11H", "EI", "INX H", "HLT", "HLT"},
         {{TRAP, 31}},
         {0x24}},
        {"RST 7.5 raised during EI waits one instruction",
         {"MVI M, 11H", "EI", "INX H", "HLT", "HLT"},
         {{R75, 31}},
         {0x11, 0x3C}},
        // The edge comes at 30, after SIM masked 7.5 (at 27-31) and before it is unmasked.
        {"the 7.5 latch keeps an edge seen while masked and disabled",
         {"MVI A, 0CH", "SIM", "MVI A, 08H", "SIM", "EI", "HLT", "HLT"},
         {{R75, 30}},
         {0x3C}},
        {"SIM with bit 4 clears the 7.5 latch", {"MVI A, 18H", "SIM", "EI", "HLT"}, {{R75, 0}}, {}},
        {"HLT waits for a line due later", {"EI", "HLT", "MVI M, 11H", "HLT"}, {{R75, 5000}}, {0x3C, 0x11}},
        {"a masked line never wakes HLT",
         {"MVI A, 09H", "SIM", "EI", "HLT", "MVI M, 11H", "HLT"},
         {{R55, 5000}},
         {}},
        // The 6.5 routine enables interrupts and loops; 7.5 arrives in the loop and runs inside it.
        {"an interrupt inside a routine that enabled them",
         {"EI", "HLT", "HLT", "ORG 0034H", "JMP SLOW", "ORG 0200H", "SLOW: MVI M, 34H", "INX H", "EI",
          "MVI B, 10", "WAIT: DCR B", "JNZ WAIT", "MVI M, 35H", "INX H", "RET"},
         {{R65, 0}, {R75, 200}},
         {0x34, 0x3C, 0x35}},
    };
    for (const Case& c : cases) {
        Bench bench;
        bench.load(c.main);
        runToHalt(bench.machine, 100000, c.schedule);
        EXPECT_TRUE(bench.machine.isHalted()) << c.name;
        EXPECT_EQ(bench.marks(), c.marks) << c.name;
    }
}

TEST(Interrupts, TakingOneIsACallThatClearsIeAndCostsTwelveTStates) {
    Bench bench;
    bench.load({"EI", "NOP", "NOP", "HLT"});
    bench.machine.executeNext(); // LXI SP
    bench.machine.executeNext(); // LXI H
    bench.machine.executeNext(); // EI
    bench.machine.raise(R75);
    bench.machine.executeNext(); // the NOP after EI runs first
    const std::uint16_t next = bench.machine.pc;
    const std::uint64_t before = bench.machine.tStates();
    bench.machine.executeNext(); // the interrupt, as a step of its own
    EXPECT_EQ(bench.machine.pc, 0x003C);
    EXPECT_EQ(bench.machine.interruptsEnabled, 0);
    EXPECT_EQ(bench.machine.tStates() - before, INTERRUPT_T_STATES);
    EXPECT_EQ(bench.machine.sp.get(), 0x2FFE);
    EXPECT_EQ(bench.machine.memory()[0x2FFE] | bench.machine.memory()[0x2FFF] << 8, next);
    EXPECT_FALSE(bench.machine.interrupts.latch7_5);
}

TEST(Interrupts, HltResumesAfterItselfAndTheClockWaits) {
    Bench bench;
    bench.load({"EI", "HLT", "HLT"});
    runToHalt(bench.machine, 100000, {{R75, 5000}});
    // The routine returned to the second HLT; the wait ran the clock up to the line's moment.
    EXPECT_EQ(bench.machine.memory()[0x2FFE] | bench.machine.memory()[0x2FFF] << 8,
              bench.machine.loadedProgram().startAddress + 8);
    EXPECT_GT(bench.machine.tStates(), 5000u);
    EXPECT_LT(bench.machine.tStates(), 5100u);
}

TEST(Interrupts, SimAndRimBitByBit) {
    struct SimCase {
        std::uint8_t accumulator;
        std::uint8_t masks;
        bool latch;
        bool sod;
    };
    // From masks 0, the latch set and SOD low.
    for (const SimCase& c : std::vector<SimCase>{{0x0D, 0x05, true, false},    // MSE loads the masks
                                                 {0x05, 0x00, true, false},    // without MSE they stay
                                                 {0x10, 0x00, false, false},   // R7.5 clears the latch
                                                 {0xC0, 0x00, true, true},     // SOE copies bit 7 to SOD
                                                 {0x80, 0x00, true, false}}) { // without SOE, no change
        InterruptState state;
        state.latch7_5 = true;
        state.setInterruptMask(c.accumulator);
        EXPECT_EQ(state.masks, c.masks) << int{c.accumulator};
        EXPECT_EQ(state.latch7_5, c.latch) << int{c.accumulator};
        EXPECT_EQ(state.sod, c.sod) << int{c.accumulator};
    }
    struct RimCase {
        void (*set)(InterruptState&);
        bool enabled;
        InterruptPins pins;
        std::uint8_t expected;
    };
    for (const RimCase& c : std::vector<RimCase>{
             {[](InterruptState&) {}, false, {}, 0x00},
             {[](InterruptState& s) { s.masks = 5; }, false, {}, 0x05},
             {[](InterruptState&) {}, true, {}, 0x08},
             {[](InterruptState& s) { s.raise(R55); }, false, {}, 0x10},
             {[](InterruptState& s) { s.raise(R65); }, false, {}, 0x20},
             {[](InterruptState& s) { s.raise(R75); }, false, {}, 0x40},
             {[](InterruptState&) {}, false, {true, false, false}, 0x80}, // SID
             {[](InterruptState&) {}, false, {false, true, false}, 0x20}, // 6.5 held high
             {[](InterruptState&) {}, false, {false, false, true}, 0x10}, // 5.5 held high
             {[](InterruptState& s) { s.raise(TRAP); }, false, {}, 0x00}, // TRAP has no pending bit
         }) {
        InterruptState state;
        c.set(state);
        EXPECT_EQ(state.peekInterruptMask(c.enabled, c.pins), c.expected) << int{c.expected};
        EXPECT_EQ(state.readInterruptMask(c.enabled, c.pins), c.expected) << int{c.expected};
    }
}

TEST(Interrupts, RimInTheTrapRoutineReadsIeAsItWasBeforeTheTrap) {
    Bench bench;
    bench.load({"EI", "NOP", "HLT", "ORG 0024H", "RIM", "STA 2100H", "RIM", "STA 2101H", "RET"});
    runToHalt(bench.machine, 1000, {{TRAP, 30}});
    EXPECT_EQ(bench.machine.memory()[0x2100], 0x08); // IE as it was
    EXPECT_EQ(bench.machine.memory()[0x2101], 0x00); // IE as it is
}

TEST(Interrupts, StepBackUndoesTheEntryAndThePortsLikeAnyInstruction) {
    Bench bench;
    bench.machine.setJournal(true);
    bench.load({"EI", "MVI A, 81H", "OUT 01H", "HLT"});
    const auto startPc = bench.machine.pc;
    bench.machine.raise(R65);
    const InterruptState raised = bench.machine.interrupts;
    const std::uint64_t steps = runToHalt(bench.machine, 1000, {});
    EXPECT_EQ(bench.marks(), (std::vector<int>{0x34}));
    EXPECT_EQ(bench.machine.ports().outputs[1], 0x81);
    // The wiring changed after the run is the user's: Step Back leaves it as it is.
    bench.machine.setSid(true);
    bench.machine.hold(R55, true);
    bench.machine.setInputPort(0x81, 0x42);
    for (std::uint64_t i = 0; i < steps; ++i)
        ASSERT_TRUE(bench.machine.stepBack());
    EXPECT_EQ(bench.machine.pc, startPc);
    EXPECT_EQ(bench.machine.interrupts, raised);
    EXPECT_EQ(bench.machine.ports().outputs[1], std::nullopt);
    EXPECT_EQ(bench.machine.memory()[0x2000], 0);
    EXPECT_EQ(bench.machine.interruptsEnabled, 0);
    EXPECT_TRUE(bench.machine.sid());
    EXPECT_TRUE(bench.machine.held(R55));
    EXPECT_EQ(bench.machine.ports().inputs[0x81], 0x42);
    EXPECT_EQ(bench.machine.previewRim(), 0x80 | 0x20 | 0x10); // SID, 6.5 raised, 5.5 held
}

// RESET IN: IE off, no request, latch or delay left, the masks clear; the wiring stays, and a
// held line is seen again by the program that starts.
TEST(Interrupts, ResetIsResetInForTheInterruptLogic) {
    Bench bench;
    bench.load({"MVI A, 0FH", "SIM", "EI", "HLT"});
    runToHalt(bench.machine, 1000, {});
    bench.machine.hold(R65, true);
    for (const InterruptLine line : {TRAP, R75})
        bench.machine.raise(line);
    bench.machine.reset();
    EXPECT_EQ(bench.machine.interruptsEnabled, 0);
    EXPECT_EQ(bench.machine.interrupts, InterruptState{});
    EXPECT_EQ(bench.machine.previewRim(), 0x20); // only the held 6.5, seen as pending
    EXPECT_TRUE(bench.machine.held(R65));
    EXPECT_FALSE(bench.machine.interruptWaiting());
}

// The stop RST ends the program: no interrupt, however unmaskable or however long after, resumes
// it, while an ordinary HLT would be woken. Kestrin-run runs exactly this loop.
TEST(Interrupts, TheStopRstEndsTheProgramForGood) {
    struct Case {
        std::string end;
        std::vector<ScheduledInterrupt> schedule;
        bool woken;
    };
    for (const Case& c : std::vector<Case>{{"RST 1", {{TRAP, 500}}, false},
                                           {"RST 1", {{R75, 500}, {R65, 600}}, false},
                                           {"HLT", {{TRAP, 500}}, true},
                                           {"HLT", {{R75, 500}}, true}}) {
        Bench bench;
        bench.machine.setStopAtRestart(1);
        bench.load({"EI", c.end, "MVI M, 11H", "HLT"});
        runToHalt(bench.machine, 1000, c.schedule);
        EXPECT_TRUE(bench.machine.isHalted()) << c.end;
        EXPECT_EQ(bench.machine.endedAtRestart.has_value(), !c.woken) << c.end;
        EXPECT_EQ(bench.marks().empty(), !c.woken) << c.end;
        EXPECT_EQ(bench.machine.interruptWaiting(), false) << c.end;
    }
}

// Scheduled lines are raised in time order, whatever order they were given in; 10,000 TRAPs far in
// the future wait in the queue and never come, as the program ends at its stop RST first.
TEST(Interrupts, TheScheduleIsRaisedInTimeOrder) {
    Bench bench;
    bench.machine.setStopAtRestart(7);
    bench.load({"EI", "HLT", "EI", "HLT", "EI", "HLT", "RST 7"});
    std::vector<ScheduledInterrupt> schedule = {{R55, 3000}, {R75, 1000}, {R65, 2000}};
    for (std::uint64_t at = 0; at < 10000; ++at)
        schedule.push_back({TRAP, 1'000'000'000 + at});
    runToHalt(bench.machine, 1000, schedule);
    EXPECT_EQ(bench.marks(), (std::vector<int>{0x3C, 0x34, 0x2C}));
    EXPECT_LT(bench.machine.tStates(), 4000u);
}

TEST(Interrupts, KestrinRulesHaveNoLinesAndRimReturnsWhatSimStored) {
    Bench bench;
    bench.machine.setRules(CpuRules::KESTRIN);
    bench.load({"MVI A, 1BH", "SIM", "EI", "MVI A, 0", "RIM", "HLT"});
    runToHalt(bench.machine, 1000, {{TRAP, 0}, {R75, 0}, {R65, 0}});
    EXPECT_EQ(bench.marks(), std::vector<int>{});
    EXPECT_EQ(bench.machine.a, 0x1B);
}

TEST(Interrupts, PortsAndRestartsOfTheLabBench) {
    Bench bench;
    bench.machine.setInputPort(0x81, 0x3F);
    bench.machine.setStopAtRestart(1);
    bench.load({"IN 81H", "OUT 80H", "CMA", "OUT 03H", "RST 1", "MVI A, 0", "HLT"});
    runToHalt(bench.machine, 1000, {});
    EXPECT_TRUE(bench.machine.isHalted());
    EXPECT_EQ(bench.machine.a, 0xC0);
    EXPECT_EQ(portsLine(bench.machine.ports()), "PORTS 03=C0 80=3F");
    EXPECT_EQ(portsLine(PortLatches{}), "PORTS");
}

} // namespace
