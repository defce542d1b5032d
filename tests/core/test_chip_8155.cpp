// The 8155 against its data sheet: the timer's four modes clock by clock and its TIMER status
// bit, the ports' directions, and on the board its RAM and its timer's pulse to TRAP.
#include <gtest/gtest.h>

#include <string>

#include "board/device_catalog.h"
#include "io/chips/intel8155.h"
#include "log/console_log.h"
#include "sim/kestrin.h"
#include "sim/lab_run.h"

namespace {

constexpr std::uint8_t COMMAND = 0x20, PORT_A = 0x21, PORT_C = 0x23, TIMER_LOW = 0x24, TIMER_HIGH = 0x25;

TEST(Chip8155, TimerModesClockByClock) {
    const struct {
        const char* name;
        std::uint8_t high; // mode in bits 7-6
        std::uint8_t count;
        const char* timerOut; // after each TIMER IN pulse
    } CASES[] = {
        {"00 single square wave, N=5", 0x00, 5, "1100111111"},
        {"01 continuous square wave, N=4", 0x40, 4, "1001100110"},
        {"10 single pulse at terminal count, N=3", 0x80, 3, "1101111111"},
        {"11 continuous pulse, N=4", 0xC0, 4, "1110111011"},
    };
    for (const auto& each : CASES) {
        Intel8155 chip(COMMAND, 0, 1, 1);
        chip.out(TIMER_LOW, each.count);
        chip.out(TIMER_HIGH, each.high);
        chip.out(COMMAND, 0xC0); // start
        std::string seen;
        for (std::size_t i = 0; i < std::string(each.timerOut).size(); ++i) {
            chip.pulse(1);
            seen += chip.timerOutput() ? '1' : '0';
        }
        EXPECT_EQ(seen, each.timerOut) << each.name;
        EXPECT_EQ(chip.in(COMMAND), 0x40) << each.name; // TIMER: terminal count reached
        EXPECT_EQ(chip.in(COMMAND), 0x00) << each.name; // and cleared by the read
    }
}

TEST(Chip8155, PortDirectionsFromTheCommand) {
    Intel8155 chip(COMMAND, 0, 1, 1);
    chip.drivePins(PORT_A, 0x5A);
    chip.drivePins(PORT_C, 0x2A);
    EXPECT_EQ(chip.in(PORT_A), 0x5A); // after reset every port is an input
    EXPECT_EQ(chip.in(PORT_C), 0x2A);
    chip.out(COMMAND, 0x0D); // A out, C ALT2 (out)
    chip.out(PORT_A, 0x81);
    chip.out(PORT_C, 0xFF);
    EXPECT_EQ(chip.in(PORT_A), 0x81);
    EXPECT_EQ(chip.in(PORT_C), 0x3F); // six lines
}

// On the board: the RAM at 2000H, and a single pulse on the timer's terminal count reaching TRAP.
TEST(Chip8155, RamAndTimerToTrapOnTheBoard) {
    console::setNarrating(false);
    kestrin machine;
    machine.setRules(CpuRules::INTEL_8085);
    std::string error;
    ASSERT_TRUE(attachDevice(machine, *parseDeviceLine("8155@20,ram=2000,timer=trap", error), error))
        << error;
    machine.loadProgramLines({"ORG 0", "LXI SP, 3000H", "MVI A, 77H", "STA 2005H", "MVI A, 100", "OUT 24H",
                              "MVI A, 80H", "OUT 25H", "MVI A, 0C0H", "OUT 20H", "HLT", "ORG 0024H",
                              "LDA 2005H", "MOV B, A", "HLT"},
                             0, Syntax::EXTENDED);
    machine.pc = 0;
    runToHalt(machine, 1000, {});
    console::setNarrating(true);
    EXPECT_EQ(machine.b, 0x77);
    EXPECT_EQ(machine.memory()[0x2005], 0x00); // the byte lives in the chip, not in main memory
}

} // namespace
