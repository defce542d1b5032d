#pragma once
// The add-on boards of an 8085 lab course, plugged into a chip's port by an option of the chip's
// device line, one board per port:
//
//     8255@40,porta=stepper        8255@40,porta=segments,portb=digits        8155@20,portb=dac
//
// The boards are the window's to draw (the Lab tab); the machine sees only the chip's port. What a
// board shows is read from the port's latch and from the port activity record, so a board shows a
// run's whole history (the multiplexed digits, the rotor's steps), not only the last byte.
//
//   leds      eight LEDs, bit 7 on the left (a 1 lights one)
//   switches  eight switches on the port's pins, read by IN
//   stepper   a four-phase stepper motor on the low nibble (the boards repeat it on the high one):
//             the phase bytes EEH, DDH, BBH, 77H in that order step it one way, in the reverse
//             order the other way; FFH lets every winding go
//   dac       an 8-bit DAC, 00H = 0 V to FFH = 5 V, plotted against time
//   adc       an 8-bit ADC whose result drives the port's pins; its start-of-conversion line is
//             PC0 and its end-of-conversion line PC7 of the same chip
//   traffic   a junction: bits 0-2 the north-south red, amber, green; bits 3-5 east-west's; bits 6
//             and 7 the walk signs across north-south and east-west
//   segments  seven-segment digits, common cathode: bit 0 = a ... bit 6 = g, bit 7 = dp
//   digits    the digit select of a multiplexed display: bit n high lights digit n (0 on the right)

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/device_catalog.h"
#include "board/lab_chips.h"
#include "sim/port_activity.h"

enum class AddOnBoard { LEDS, SWITCHES, STEPPER, DAC, ADC, TRAFFIC, SEGMENTS, DIGITS };

struct AddOnBoardFacts {
    AddOnBoard board;
    std::string_view name;
};
std::span<const AddOnBoardFacts> addOnBoards();
std::optional<AddOnBoard> addOnBoardNamed(std::string_view name);
std::string_view addOnBoardName(AddOnBoard board);

// A board plugged into one of a chip's ports: porta, portb or portc.
struct BoardOnPort {
    AddOnBoard board;
    char portLetter; // 'A', 'B' or 'C'
    std::uint8_t port;
};

// The chip kinds with ports A, B and C (8255, 8155), and the options that plug boards into them.
inline constexpr std::string_view BOARD_OPTIONS[] = {"porta", "portb", "portc"};
// Whether every porta=/portb=/portc= option of the line names a board; otherwise says which is not.
bool boardOptionsValid(const DeviceLine& chipLine, std::string& error);
// The boards a device line plugs in, with their port addresses (none for a kind without ports A-C).
std::vector<BoardOnPort> boardsOf(const DeviceLine& chipLine);

// --- The stepper motor ---
inline constexpr std::array<std::uint8_t, 4> STEPPER_PHASES{0xEE, 0xDD, 0xBB, 0x77};
inline constexpr std::uint8_t STEPPER_RELEASED = 0xFF;

struct StepperMotor {
    int position = 0;              // steps turned, forward (EE, DD, BB, 77 ...) counted up
    std::optional<unsigned> phase; // the index of the phase byte held, if one is
    unsigned steps = 0;            // valid steps either way
    unsigned wrongSteps = 0;       // bytes that were no phase byte, or skipped a phase
    bool lastWasWrong = false;
    std::optional<std::uint8_t> lastWrongByte;
};
// The motor after the port latches `byte`: the next phase turns it a step forward, the one before
// a step back, the same phase holds it, FFH releases it; a skipped phase or any other byte leaves
// the rotor where it was and counts as a wrong step.
StepperMotor stepperAfter(StepperMotor motor, std::uint8_t byte);
// The motor after every OUT to port in the record.
StepperMotor stepperFromActivity(const std::deque<PortEvent>& events, std::uint8_t port);

// --- The ADC ---
inline constexpr float ADC_FULL_SCALE_VOLTS = 5.0f;
inline constexpr std::uint8_t ADC_START_LINE = 0x01; // PC0: start of conversion
inline constexpr std::uint8_t ADC_END_LINE = 0x80;   // PC7: end of conversion
// The 8-bit result of volts (0 to 5 V: 00H to FFH, rounded; outside, the nearest end).
std::uint8_t adcResult(float volts);
// Port C of the chip whose port the board sits on: its start and end-of-conversion lines.
std::uint8_t adcPortC(const BoardOnPort& board);

// --- The multiplexed display ---
// What each of the eight digits showed when last lit, up to the T-state now: the segments byte on
// segmentsPort held longest while the digit's select bit on selectPort was high (none: never lit).
std::array<std::optional<std::uint8_t>, 8> multiplexedDigits(const std::deque<PortEvent>& events,
                                                             std::uint8_t segmentsPort,
                                                             std::uint8_t selectPort, std::uint64_t now);

// --- The port plot's time axis ---
// T-states from first to last across the plot, and the microseconds they are at the processor's
// clock (the kits' 3.072 MHz unless a chip's cpu= option says otherwise).
struct TimeAxis {
    std::uint64_t first = 0;
    std::uint64_t last = 1;
    std::uint64_t cpuHz = KIT_CPU_HZ;

    // Where t lies across the axis: 0 at first, 1 at last; outside them it is clamped.
    double fraction(std::uint64_t t) const;
    double microseconds(std::uint64_t t) const {
        return static_cast<double>(t) * 1e6 / static_cast<double>(cpuHz);
    }
    // The T-states between labelled ticks: 1, 2 or 5 times a power of ten, the least that leaves
    // at most `most` steps across the axis.
    std::uint64_t tickStep(unsigned most) const;
};
// The span of the last `span` T-states of the record up to now (the whole record when shorter).
TimeAxis latestSpan(std::uint64_t now, std::uint64_t span, std::uint64_t cpuHz);
