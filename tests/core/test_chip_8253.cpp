// The 8253/8254 interval timer against its data sheet: OUT clock by clock in every mode, the
// read/load forms and the latch commands with their exact bytes, and OUT's timing in the
// processor's T-states when the timer is on the board.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/chips/intel8253.h"
#include "log/console_log.h"
#include "sim/kestrin.h"

namespace {

constexpr std::uint8_t COUNTER_0 = 0x48, CONTROL = 0x4B;

Intel8253 timer(bool readBack = true) {
    return Intel8253(0x48, 1, 1, readBack);
}

struct ModeCase {
    const char* name;
    std::uint8_t control; // counter 0, LSB only unless said
    std::uint8_t count;
    bool gateRise;        // modes 1 and 5 start on GATE's rising edge
    char outBefore;       // OUT once the count is written
    const char* outAfter; // OUT after each CLK pulse
};

TEST(Chip8253, OutClockByClockInEveryMode) {
    const ModeCase CASES[] = {
        // The load pulse does not count: OUT goes high N+1 pulses after the count is written.
        {"mode 0, N=4", 0x10, 4, false, '0', "00001111"},
        {"mode 0, N=10 in BCD", 0x11, 0x10, false, '0', "0000000000111"},
        {"mode 1, N=3: low for N pulses from the trigger", 0x12, 3, true, '1', "00011111"},
        {"mode 2, N=3: low one pulse in three", 0x14, 3, false, '1', "1101101101"},
        {"mode 2 as 110", 0x1C, 3, false, '1', "1101101101"},
        {"mode 3, N=4: two high, two low", 0x16, 4, false, '1', "1100110011"},
        {"mode 3, N=5: three high, two low", 0x16, 5, false, '1', "1110011100"},
        {"mode 3 as 111", 0x1E, 4, false, '1', "1100110011"},
        {"mode 4, N=3: one low pulse N+1 pulses on", 0x18, 3, false, '1', "111011111"},
        {"mode 5, N=3: the same from the trigger", 0x1A, 3, true, '1', "111011111"},
    };
    for (const ModeCase& each : CASES) {
        Intel8253 chip = timer();
        if (each.gateRise) chip.setGate(0, false);
        chip.out(CONTROL, each.control);
        chip.out(COUNTER_0, each.count);
        EXPECT_EQ(chip.output(0) ? '1' : '0', each.outBefore) << each.name;
        if (each.gateRise) chip.setGate(0, true);
        std::string seen;
        for (std::size_t i = 0; i < std::string(each.outAfter).size(); ++i) {
            chip.pulse(1);
            seen += chip.output(0) ? '1' : '0';
        }
        EXPECT_EQ(seen, each.outAfter) << each.name;
    }
}

// An OUT, a number of CLK pulses, or an IN with the byte it must read.
struct Access {
    enum Kind { OUT, PULSES, IN } kind;
    std::uint8_t port;
    unsigned value;
};

struct ReadCase {
    const char* name;
    bool readBack; // an 8254
    std::vector<Access> accesses;
};

TEST(Chip8253, ReadLoadFormsAndLatches) {
    const ReadCase CASES[] = {
        {"LSB then MSB, read back the same way",
         true,
         {{Access::OUT, CONTROL, 0x30},
          {Access::OUT, COUNTER_0, 0x34},
          {Access::OUT, COUNTER_0, 0x12},
          {Access::PULSES, 0, 1},
          {Access::IN, COUNTER_0, 0x34},
          {Access::IN, COUNTER_0, 0x12},
          {Access::PULSES, 0, 3},
          {Access::IN, COUNTER_0, 0x31},
          {Access::IN, COUNTER_0, 0x12}}},
        {"the counter latch holds the count until both bytes are read",
         true,
         {{Access::OUT, CONTROL, 0x30},
          {Access::OUT, COUNTER_0, 0x34},
          {Access::OUT, COUNTER_0, 0x12},
          {Access::PULSES, 0, 2},
          {Access::OUT, CONTROL, 0x00},
          {Access::PULSES, 0, 5},
          {Access::OUT, CONTROL, 0x00},
          {Access::IN, COUNTER_0, 0x33},
          {Access::IN, COUNTER_0, 0x12},
          {Access::IN, COUNTER_0, 0x2E},
          {Access::IN, COUNTER_0, 0x12}}},
        {"MSB only: the LSB is 0",
         true,
         {{Access::OUT, CONTROL, 0x20},
          {Access::OUT, COUNTER_0, 0x02},
          {Access::PULSES, 0, 2},
          {Access::IN, COUNTER_0, 0x01}}},
        {"BCD: 1000 counts down to 0999",
         true,
         {{Access::OUT, CONTROL, 0x31},
          {Access::OUT, COUNTER_0, 0x00},
          {Access::OUT, COUNTER_0, 0x10},
          {Access::PULSES, 0, 2},
          {Access::IN, COUNTER_0, 0x99},
          {Access::IN, COUNTER_0, 0x09}}},
        {"8254 read-back of the status: NULL COUNT until the count is loaded",
         true,
         {{Access::OUT, CONTROL, 0x30},
          {Access::OUT, COUNTER_0, 0x05},
          {Access::OUT, COUNTER_0, 0x00},
          {Access::OUT, CONTROL, 0xE2},
          {Access::IN, COUNTER_0, 0x70},
          {Access::PULSES, 0, 5},
          {Access::OUT, CONTROL, 0xE2},
          {Access::IN, COUNTER_0, 0x30},
          {Access::PULSES, 0, 1},
          {Access::OUT, CONTROL, 0xE2},
          {Access::IN, COUNTER_0, 0xB0}}},
        {"8254 read-back of status and count: the status first",
         true,
         {{Access::OUT, CONTROL, 0x36},
          {Access::OUT, COUNTER_0, 0x10},
          {Access::OUT, COUNTER_0, 0x00},
          {Access::PULSES, 0, 3},
          {Access::OUT, CONTROL, 0xC2},
          {Access::PULSES, 0, 1},
          {Access::IN, COUNTER_0, 0xB6},
          {Access::IN, COUNTER_0, 0x0C},
          {Access::IN, COUNTER_0, 0x00}}},
        {"the 8253 has no read-back",
         false,
         {{Access::OUT, CONTROL, 0x10},
          {Access::OUT, COUNTER_0, 0x05},
          {Access::PULSES, 0, 1},
          {Access::OUT, CONTROL, 0xE2},
          {Access::IN, COUNTER_0, 0x05}}},
    };
    for (const ReadCase& each : CASES) {
        Intel8253 chip = timer(each.readBack);
        int number = 0;
        for (const Access& access : each.accesses) {
            ++number;
            if (access.kind == Access::OUT) chip.out(access.port, static_cast<std::uint8_t>(access.value));
            if (access.kind == Access::PULSES) chip.pulse(access.value);
            if (access.kind == Access::IN) {
                EXPECT_EQ(chip.in(access.port), access.value) << each.name << ", access " << number;
            }
        }
    }
}

// On the board at 1.536 MHz beside a 3.072 MHz processor a CLK pulse is two T-states. The count's
// OUT ends at T-state 34 (MVI 7, OUT 10, MVI 7, OUT 10); in mode 0 with N=5,
// OUT0 goes high at the sixth pulse after it.
TEST(Chip8253, OutTimingInTStatesOnTheBoard) {
    console::setNarrating(false);
    kestrin machine;
    machine.setRules(CpuRules::INTEL_8085);
    auto& chip = static_cast<Intel8253&>(machine.attachDevice(
        std::make_unique<Intel8253>(0x48, 1'536'000, 3'072'000, false), {0x48, 4, 0, 0, std::nullopt}));
    machine.loadProgramLines({"MVI A, 10H", "OUT 4BH", "MVI A, 5", "OUT 48H", "HLT"}, 0);
    machine.pc = 0;
    for (int i = 0; i < 4; ++i)
        machine.executeNext();
    EXPECT_EQ(machine.tStates(), 34u); // 7 + 10 + 7 + 10
    EXPECT_FALSE(chip.output(0));
    std::uint64_t rose = 0;
    for (std::uint64_t t = 35; t < 100 && !rose; ++t) {
        machine.idleUntil(t);
        if (chip.output(0)) rose = t;
    }
    EXPECT_EQ(rose, 34u + 6 * 2);
    console::setNarrating(true);
}

} // namespace
