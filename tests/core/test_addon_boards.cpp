// The add-on boards' logic, read off the port activity: the stepper's phase order, the
// multiplexed display's digits, the boards plugged in by the device line, and the plot's time axis.

#include <gtest/gtest.h>

#include "board/addon_boards.h"
#include "sim/cpu.h"

namespace {

// Each row: the motor after the bytes so far, then one more byte.
struct StepCase {
    std::vector<std::uint8_t> before;
    std::uint8_t byte;
    int position;
    unsigned steps, wrong;
    bool lastWasWrong;
};

TEST(StepperMotor, TurnsAStepPerPhaseInOrderAndTellsAWrongOne) {
    const StepCase CASES[] = {
        {{}, 0xEE, 0, 0, 0, false},                       // the first phase only holds the rotor
        {{0xEE}, 0xDD, 1, 1, 0, false},                   // EE DD: forward
        {{0xEE, 0xDD, 0xBB}, 0x77, 3, 3, 0, false},       // EE DD BB 77
        {{0xEE, 0xDD, 0xBB, 0x77}, 0xEE, 4, 4, 0, false}, // round again
        {{0xEE}, 0x77, -1, 1, 0, false},                  // EE 77: backward, as RRC makes them
        {{0xEE, 0x77, 0xBB}, 0xDD, -3, 3, 0, false},      // EE 77 BB DD
        {{0xEE}, 0xEE, 0, 0, 0, false},                   // the same phase again holds
        {{0xEE}, 0xBB, 0, 0, 1, true},                    // EE BB: the opposite winding, a skipped phase
        {{0xEE}, 0xCC, 0, 0, 1, true},                    // two windings: no phase byte
        {{0xEE}, 0xFF, 0, 0, 0, false},                   // every winding let go
        {{0xEE, 0xFF}, 0xBB, 0, 0, 0, false},             // after FFH any phase is a new start
        {{0xEE, 0xCC}, 0xDD, 1, 1, 1, false},             // a wrong byte left the rotor on EE
    };
    for (const StepCase& each : CASES) {
        StepperMotor motor;
        for (const std::uint8_t byte : each.before)
            motor = stepperAfter(motor, byte);
        motor = stepperAfter(motor, each.byte);
        SCOPED_TRACE(testing::Message() << "then " << std::hex << unsigned{each.byte});
        EXPECT_EQ(motor.position, each.position);
        EXPECT_EQ(motor.steps, each.steps);
        EXPECT_EQ(motor.wrongSteps, each.wrong);
        EXPECT_EQ(motor.lastWasWrong, each.lastWasWrong);
    }
}

TEST(StepperMotor, FollowsOnlyItsPortsWrites) {
    const std::deque<PortEvent> events{
        {10, true, 0x40, 0xEE}, {20, false, 0x40, 0x77}, {30, true, 0x41, 0x77}, {40, true, 0x40, 0x77}};
    EXPECT_EQ(stepperFromActivity(events, 0x40).position, -1);
}

// Digit 0 then digit 1, each held 100 T-states, the segments written before the select: for one
// OUT's time the old digit shows the new pattern, which the eye does not see.
TEST(MultiplexedDisplay, EachDigitShowsThePatternItHeldLongest) {
    const std::deque<PortEvent> events{
        {0, true, 0x40, 0x06},   {10, true, 0x41, 0x01},  // "1" on digit 0
        {110, true, 0x40, 0x5B}, {120, true, 0x41, 0x02}, // "2" on digit 1
        {220, true, 0x40, 0x06}, {230, true, 0x41, 0x01},
    };
    const auto digits = multiplexedDigits(events, 0x40, 0x41, 300);
    EXPECT_EQ(digits[0], 0x06);
    EXPECT_EQ(digits[1], 0x5B);
    EXPECT_FALSE(digits[2]);
}

TEST(AddOnBoards, ArePluggedIntoPortsByTheDeviceLine) {
    std::string error;
    const auto ppi = parseDeviceLine("8255@40,porta=stepper,portc=leds", error);
    ASSERT_TRUE(ppi);
    const auto boards = boardsOf(*ppi);
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0].board, AddOnBoard::STEPPER);
    EXPECT_EQ(boards[0].port, 0x40);
    EXPECT_EQ(boards[1].portLetter, 'C');
    EXPECT_EQ(boards[1].port, 0x42);
    const auto ports8155 = parseDeviceLine("8155@20,portb=dac", error);
    EXPECT_EQ(boardsOf(*ports8155).at(0).port, 0x22); // after the command/status register

    Cpu machine;
    EXPECT_TRUE(attachDevice(machine, *ppi, error)) << error;
    const auto wrong = parseDeviceLine("8255@40,porta=motor", error);
    EXPECT_FALSE(attachDevice(machine, *wrong, error));
    EXPECT_NE(error.find("porta takes a board"), std::string::npos) << error;
}

TEST(AddOnBoards, ComeOffTheBoardAndGiveTheirPortsBack) {
    Cpu machine;
    std::string error;
    ASSERT_TRUE(attachDevice(machine, *parseDeviceLine("8255@40", error), error));
    ASSERT_TRUE(attachDevice(machine, *parseDeviceLine("8251@42", error), error));
    Device* usart = machine.devices().atPort(0x42);
    machine.detachDevice(*usart);
    EXPECT_EQ(machine.devices().devices().size(), 1u);
    EXPECT_EQ(machine.devices().atPort(0x42), machine.devices().atPort(0x40)); // the 8255's port C again
    EXPECT_EQ(machine.devices().atPort(0x44), nullptr);
}

struct AxisCase {
    std::uint64_t first, last;
    unsigned most;
    std::uint64_t step;
};

TEST(TimeAxis, TicksAtOneTwoOrFiveTimesAPowerOfTen) {
    const AxisCase CASES[] = {
        {0, 1000, 5, 200}, {0, 1000, 10, 100}, {500, 600, 5, 20}, {0, 3, 5, 1}, {0, 10'000'000, 5, 2'000'000},
    };
    for (const AxisCase& each : CASES)
        EXPECT_EQ((TimeAxis{each.first, each.last, KIT_CPU_HZ}.tickStep(each.most)), each.step)
            << each.first << "-" << each.last;
}

TEST(TimeAxis, MapsTStatesAcrossAndToMicroseconds) {
    const TimeAxis axis = latestSpan(4000, 1000, KIT_CPU_HZ);
    EXPECT_EQ(axis.first, 3000u);
    EXPECT_DOUBLE_EQ(axis.fraction(3500), 0.5);
    EXPECT_DOUBLE_EQ(axis.fraction(100), 0.0);         // before the span: its left edge
    EXPECT_DOUBLE_EQ(axis.microseconds(3072), 1000.0); // a millisecond at 3.072 MHz
    EXPECT_EQ(latestSpan(300, 1000, KIT_CPU_HZ).first, 0u);
}

} // namespace
