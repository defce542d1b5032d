#include "board/addon_boards.h"

#include <algorithm>
#include <cmath>

namespace {

const AddOnBoardFacts BOARDS[] = {
    {AddOnBoard::LEDS, "leds"},         {AddOnBoard::SWITCHES, "switches"}, {AddOnBoard::STEPPER, "stepper"},
    {AddOnBoard::DAC, "dac"},           {AddOnBoard::ADC, "adc"},           {AddOnBoard::TRAFFIC, "traffic"},
    {AddOnBoard::SEGMENTS, "segments"}, {AddOnBoard::DIGITS, "digits"},
};

// Where ports A, B and C sit from a chip's address: the 8255's A1 A0 = 00, 01, 10; the 8155's
// command/status register comes first.
std::optional<unsigned> portAOffset(std::string_view kind) {
    if (kind == "8255") return 0;
    if (kind == "8155") return 1;
    return std::nullopt;
}

} // namespace

std::span<const AddOnBoardFacts> addOnBoards() {
    return BOARDS;
}

std::optional<AddOnBoard> addOnBoardNamed(std::string_view name) {
    for (const AddOnBoardFacts& facts : BOARDS)
        if (facts.name == name) return facts.board;
    return std::nullopt;
}

std::string_view addOnBoardName(AddOnBoard board) {
    for (const AddOnBoardFacts& facts : BOARDS)
        if (facts.board == board) return facts.name;
    return "?";
}

bool boardOptionsValid(const DeviceLine& chipLine, std::string& error) {
    for (std::string_view option : BOARD_OPTIONS) {
        const auto value = chipLine.value(option);
        if (!value || addOnBoardNamed(*value)) continue;
        error = chipLine.kind + ": " + std::string(option) + " takes a board:";
        for (const AddOnBoardFacts& facts : BOARDS)
            error += ' ' + std::string(facts.name);
        error += ", not \"" + std::string(*value) + "\"";
        return false;
    }
    return true;
}

std::vector<BoardOnPort> boardsOf(const DeviceLine& chipLine) {
    std::vector<BoardOnPort> boards;
    const auto offset = portAOffset(chipLine.kind);
    if (!offset) return boards;
    for (unsigned index = 0; index < std::size(BOARD_OPTIONS); ++index)
        if (const auto value = chipLine.value(BOARD_OPTIONS[index]))
            if (const auto board = addOnBoardNamed(*value))
                boards.push_back({*board, static_cast<char>('A' + index),
                                  static_cast<std::uint8_t>(chipLine.address + *offset + index)});
    return boards;
}

StepperMotor stepperAfter(StepperMotor motor, std::uint8_t byte) {
    const auto* found = std::ranges::find(STEPPER_PHASES, byte);
    if (byte == STEPPER_RELEASED) {
        motor.phase.reset();
        motor.lastWasWrong = false;
        return motor;
    }
    if (found == STEPPER_PHASES.end()) { // two windings at once, or none of the four: no step
        ++motor.wrongSteps;
        motor.lastWasWrong = true;
        motor.lastWrongByte = byte;
        return motor;
    }
    const auto phase = static_cast<unsigned>(found - STEPPER_PHASES.begin());
    motor.lastWasWrong = false;
    if (motor.phase) {
        const unsigned ahead = (phase + 4 - *motor.phase) % 4;
        if (ahead == 1) {
            ++motor.position;
            ++motor.steps;
        } else if (ahead == 3) {
            --motor.position;
            ++motor.steps;
        } else if (ahead == 2) { // the opposite winding: the rotor cannot tell which way to turn
            ++motor.wrongSteps;
            motor.lastWasWrong = true;
            motor.lastWrongByte = byte;
        }
    }
    motor.phase = phase;
    return motor;
}

std::uint8_t adcResult(float volts) {
    const float clamped = std::clamp(volts, 0.0f, ADC_FULL_SCALE_VOLTS);
    return static_cast<std::uint8_t>(std::lround(clamped / ADC_FULL_SCALE_VOLTS * 255.0f));
}

std::uint8_t adcPortC(const BoardOnPort& board) {
    return static_cast<std::uint8_t>(board.port - (board.portLetter - 'A') + 2);
}

StepperMotor stepperFromActivity(const std::deque<PortEvent>& events, std::uint8_t port) {
    StepperMotor motor;
    for (const PortEvent& event : events)
        if (event.out && event.port == port) motor = stepperAfter(motor, event.value);
    return motor;
}

std::array<std::optional<std::uint8_t>, 8> multiplexedDigits(const std::deque<PortEvent>& events,
                                                             std::uint8_t segmentsPort,
                                                             std::uint8_t selectPort, std::uint64_t now) {
    // A program changes the segments and the select one OUT apart, so for an instruction's time a
    // digit shows its neighbour's pattern. The eye sees the pattern the digit held longest while it
    // was lit: so each visit of a digit keeps its longest-held pattern.
    struct Visit {
        std::optional<std::uint8_t> pattern;
        std::uint64_t heldFor = 0;
    };
    std::array<Visit, 8> visits{};
    std::array<std::optional<std::uint8_t>, 8> shown{};
    std::uint8_t segments = 0, select = 0;
    std::uint64_t since = 0;
    const auto held = [&](std::uint64_t until) {
        for (unsigned digit = 0; digit < visits.size(); ++digit) {
            if (!((select >> digit) & 1)) continue;
            Visit& visit = visits[digit];
            if (!visit.pattern || until - since > visit.heldFor) visit = {segments, until - since};
            shown[digit] = visit.pattern;
        }
    };
    for (const PortEvent& event : events) {
        if (!event.out || (event.port != segmentsPort && event.port != selectPort)) continue;
        held(event.tStates);
        if (event.port == selectPort)
            for (unsigned digit = 0; digit < visits.size(); ++digit)
                if ((event.value >> digit) & 1 && !((select >> digit) & 1)) visits[digit] = {};
        (event.port == segmentsPort ? segments : select) = event.value;
        since = event.tStates;
    }
    held(std::max(now, since));
    return shown;
}

double TimeAxis::fraction(std::uint64_t t) const {
    if (last <= first) return 1;
    const std::uint64_t clamped = std::clamp(t, first, last);
    return static_cast<double>(clamped - first) / static_cast<double>(last - first);
}

std::uint64_t TimeAxis::tickStep(unsigned most) const {
    const std::uint64_t length = last > first ? last - first : 1;
    for (std::uint64_t power = 1;; power *= 10)
        for (const std::uint64_t step : {power, power * 2, power * 5})
            if (length / step <= std::max(most, 1u) || step >= length) return step;
}

TimeAxis latestSpan(std::uint64_t now, std::uint64_t span, std::uint64_t cpuHz) {
    const std::uint64_t first = now > span ? now - span : 0;
    return {first, std::max(now, first + 1), cpuHz == 0 ? KIT_CPU_HZ : cpuHz};
}
