// The board's device seat, with a small timer chip made up for the test: IN and OUT of its ports
// reach it, so do reads and writes of its memory range, its clock gets every T-state the processor
// spends (in HLT too), and its interrupt output reaches the input the board wires it to. RESET IN
// reaches it; Step Back does not undo what it did.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "io/device.h"
#include "log/console_log.h"
#include "sim/kestrin.h"
#include "sim/lab_run.h"

namespace {

// OUT 40H loads a count of T-states and starts it; when it has run out the interrupt output goes
// high until OUT 41H acknowledges. IN 40H reads what is left of the count, IN 41H reads 5AH. Its
// memory range reads back the low byte of each address and keeps what is written.
class TestTimer : public Device {
  public:
    std::uint8_t in(std::uint8_t port) override {
        return port == 0x40 ? static_cast<std::uint8_t>(count) : std::uint8_t{0x5A};
    }
    void out(std::uint8_t port, std::uint8_t value) override {
        if (port == 0x40) count = value;
        if (port == 0x41) request = false;
    }
    std::uint8_t readMemory(std::uint16_t address) override { return static_cast<std::uint8_t>(address); }
    void writeMemory(std::uint16_t address, std::uint8_t value) override {
        written.push_back({address, value});
    }
    void tick(std::uint64_t tStates) override {
        ticked += tStates;
        if (count == 0) return;
        count = tStates >= count ? 0 : count - tStates;
        if (count == 0) request = true;
    }
    bool interruptOutput() const override { return request; }
    void reset() override {
        ++resets;
        count = 0;
        request = false;
    }

    std::uint64_t count = 0;
    bool request = false;
    std::uint64_t ticked = 0;
    int resets = 0;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> written;
};

struct Board {
    kestrin machine;
    TestTimer* timer = nullptr;

    explicit Board(std::optional<InterruptLine> wiredTo = InterruptLine::RST7_5) {
        console::setNarrating(false);
        machine.setRules(CpuRules::INTEL_8085);
        timer = static_cast<TestTimer*>(
            &machine.attachDevice(std::make_unique<TestTimer>(), {0x40, 2, 0x8000, 0x100, wiredTo}));
    }
    ~Board() { console::setNarrating(true); }

    void run(const std::vector<std::string>& lines, std::vector<ScheduledInterrupt> schedule = {}) {
        machine.loadProgramLines(lines, 0, Syntax::EXTENDED);
        machine.pc = machine.loadedProgram().startAddress;
        runToHalt(machine, 10000, std::move(schedule));
    }
};

TEST(Devices, PortsAndMemoryRangeReachTheDevice) {
    Board board;
    board.machine.setInputPort(0x41, 0x00); // the board's chip answers before the bench's switches
    board.run({"MVI A, 0C8H", "OUT 40H", "IN 41H", "MOV B, A", "IN 40H", "MOV C, A", "LDA 8012H", "MOV D, A",
               "MVI A, 77H", "STA 80FFH", "STA 8100H", "HLT"});
    const kestrin& machine = board.machine;
    EXPECT_EQ(machine.b, 0x5A);
    EXPECT_EQ(machine.c, 0xC8 - 10 - 10 - 4); // run down by OUT 40H itself, IN 41H and MOV B, A
    EXPECT_EQ(machine.d, 0x12);
    EXPECT_EQ(board.timer->written, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{0x80FF, 0x77}}));
    EXPECT_EQ(machine.memory()[0x80FF], 0x00);      // the range is the device's, not memory's
    EXPECT_EQ(machine.memory()[0x8100], 0x77);      // the byte after it is memory again
    EXPECT_EQ(machine.ports().outputs[0x40], 0xC8); // OUT still lights the bench's LEDs
}

// The timer runs out while the program waits in a loop; its output is an edge on RST 7.5, whose
// routine acknowledges it and stops. Every T-state reached the timer's clock.
TEST(Devices, ClockAndInterruptOutputReachTheProcessor) {
    Board board;
    board.run({"JMP START", "ORG 003CH", "OUT 41H", "MVI A, 0AAH", "STA 2100H", "HLT", "ORG 0100H",
               "START: LXI SP, 3000H", "MVI A, 08H", "SIM", "EI", "MVI A, 64", "OUT 40H", "LOOP: JMP LOOP"});
    EXPECT_TRUE(board.machine.isHalted());
    EXPECT_EQ(board.machine.memory()[0x2100], 0xAA);
    EXPECT_FALSE(board.timer->request);
    EXPECT_EQ(board.timer->ticked, board.machine.tStates());
}

// Wired to the level-sensitive RST 6.5, the output is a level RIM sees; a halted machine's clock
// (waiting for an interrupt) runs the device's too. A reset reaches the chip; Step Back
// leaves what the chip did.
TEST(Devices, LevelOutputsResetAndStepBack) {
    Board board(InterruptLine::RST6_5);
    board.machine.setJournal(true);
    board.run({"MVI A, 0FH", "SIM", "MVI A, 4", "OUT 40H", "HLT"}); // the count runs from the end of OUT
    EXPECT_TRUE(board.timer->request);
    EXPECT_EQ(board.machine.previewRim() & 0x20, 0x20); // RST 6.5 pending: the timer holds it high
    board.machine.idleUntil(5000);
    EXPECT_EQ(board.timer->ticked, 5000u);
    while (board.machine.stepBack()) {
    }
    EXPECT_TRUE(board.timer->request);
    board.machine.reset();
    EXPECT_EQ(board.timer->resets, 1);
    EXPECT_EQ(board.machine.previewRim(), 0x00);
}

TEST(Devices, AnAddressOutsideTheBoardIsRefused) {
    kestrin machine;
    EXPECT_THROW(machine.attachDevice(std::make_unique<TestTimer>(), {0xFF, 2, 0, 0, std::nullopt}),
                 std::out_of_range);
    EXPECT_THROW(machine.attachDevice(std::make_unique<TestTimer>(), {0, 0, 0xFFFF, 2, std::nullopt}),
                 std::out_of_range);
    EXPECT_THROW(machine.attachDevice(nullptr, {}), std::invalid_argument);
}

} // namespace
