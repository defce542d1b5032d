// The add-on boards of a lab course, each drawn in a frame of its own from its chip's port: LEDs,
// switches, a stepper motor, a DAC, an ADC, a traffic-light junction and a multiplexed display.
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "io/chips/intel8255.h"
#include "ui/lab_boards.h"
#include "ui/panel_style.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr float DAC_FULL_SCALE_VOLTS = ADC_FULL_SCALE_VOLTS;
// The drawn DAC trace spans this many T-states (a few periods of a kit's waveform).
constexpr std::uint64_t DAC_SPAN = 20'000;

const ImU32 RED = IM_COL32(230, 50, 40, 255), AMBER = IM_COL32(240, 170, 30, 255),
            GREEN = IM_COL32(60, 210, 80, 255), DARK = IM_COL32(55, 45, 40, 255),
            METAL = IM_COL32(150, 150, 160, 255), ROAD = IM_COL32(70, 70, 75, 255);

ImU32 lit(bool on, ImU32 colour) {
    return on ? colour : DARK;
}

// What the board sees on the port: the chip's pins for an 8255 (port C's bit set/reset included),
// else the last byte OUT latched there.
std::uint8_t portValue(const BoardOnPort& board, const LabDevice& chip, const kestrin& machine) {
    if (const auto* ppi = dynamic_cast<const Intel8255*>(chip.device))
        return ppi->pins(static_cast<Intel8255::Port>(board.portLetter - 'A'));
    return machine.ports().outputs[board.port].value_or(0);
}

// A square canvas at the cursor, its centre and half its side.
struct Canvas {
    ImDrawList* draw;
    ImVec2 centre;
    float half;
};
Canvas canvas(float side) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(side, side));
    return {ImGui::GetWindowDrawList(), ImVec2(at.x + side * 0.5f, at.y + side * 0.5f), side * 0.5f};
}

void drawSwitches(const BoardOnPort& board, const kestrin& machine, Requests& requests) {
    const std::uint8_t value = machine.ports().inputs[board.port].value_or(0);
    for (int bit = 7; bit >= 0; --bit) {
        char id[32];
        std::snprintf(id, sizeof id, "##board%02X-switch%d", board.port, bit);
        bool on = (value >> bit) & 1;
        if (bit != 7) ImGui::SameLine(0, bit == 3 ? 6 : 1);
        if (ImGui::Checkbox(id, &on))
            requests.setInputPort(board.port, static_cast<std::uint8_t>(value ^ (1u << bit)));
    }
    ImGui::Text("IN reads %02X", value);
}

// Four windings round the rotor, the energised one lit; the rotor points at it.
void drawStepper(const BoardOnPort& board, std::uint8_t value, const kestrin& machine) {
    const StepperMotor motor = stepperFromActivity(machine.portActivity.events(), board.port);
    const Canvas c = canvas(ImGui::GetFontSize() * 5);
    for (unsigned winding = 0; winding < 4; ++winding) {
        const float angle = -PI / 2 + PI / 2 * static_cast<float>(winding);
        const ImVec2 pole(c.centre.x + std::cos(angle) * c.half * 0.8f,
                          c.centre.y + std::sin(angle) * c.half * 0.8f);
        const bool on = motor.phase == winding && value == STEPPER_PHASES[winding];
        c.draw->AddCircleFilled(pole, c.half * 0.16f, lit(on, RED));
    }
    c.draw->AddCircle(c.centre, c.half * 0.55f, METAL, 0, 2);
    const float rotor = -PI / 2 + PI / 2 * static_cast<float>(((motor.position % 4) + 4) % 4);
    c.draw->AddLine(
        c.centre,
        ImVec2(c.centre.x + std::cos(rotor) * c.half * 0.5f, c.centre.y + std::sin(rotor) * c.half * 0.5f),
        METAL, 4);
    ImGui::Text("%02X: %u steps, at %+d", value, motor.steps, motor.position);
    if (motor.lastWasWrong)
        ImGui::TextColored(WARNING_COLOUR, "wrong order: %02X", unsigned{motor.lastWrongByte.value_or(0)});
    else if (motor.wrongSteps > 0)
        ImGui::TextColored(WARNING_COLOUR, "%u wrong steps", motor.wrongSteps);
    else
        ImGui::TextDisabled("EE DD BB 77: forward");
}

void drawDac(const BoardOnPort& board, std::uint8_t value, const LabReport& report, const kestrin& machine) {
    ImGui::Text("%02X = %.2f V", value, value * DAC_FULL_SCALE_VOLTS / 255.0f);
    const TimeAxis axis = latestSpan(machine.tStates(), DAC_SPAN, boardCpuHz(report));
    drawPortTrace(machine, board.port, axis, ImVec2(ImGui::GetFontSize() * 10, ImGui::GetFontSize() * 4),
                  true);
    ImGui::TextDisabled("last %.0f us", axis.microseconds(axis.last - axis.first));
}

// The converter's result on the port's pins follows the slider (the main loop drives them); its
// conversion ends within the instruction that starts it, so EOC (PC7) reads high.
void drawAdc(LabBench& lab, const BoardOnPort& board, const LabDevice& chip) {
    char id[32];
    std::snprintf(id, sizeof id, "V##adc%02X", board.port);
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 7);
    ImGui::SliderFloat(id, &lab.adcVolts, 0.0f, ADC_FULL_SCALE_VOLTS, "%.2f");
    ImGui::Text("result %02X", adcResult(lab.adcVolts));
    const auto* ppi = dynamic_cast<const Intel8255*>(chip.device);
    ImGui::TextUnformatted("SOC");
    ImGui::SameLine();
    led(ppi && (ppi->pins(Intel8255::PORT_C) & ADC_START_LINE));
    ImGui::SameLine();
    ImGui::TextUnformatted("EOC");
    ImGui::SameLine();
    led(true);
    ImGui::SetItemTooltip("Start of conversion on PC0, end of conversion on PC7 (%02XH)", adcPortC(board));
}

// A crossroads seen from above: a light head at each arm, north-south's above and below the
// crossing, east-west's beside it, and the walk signs at the corners.
void drawTraffic(std::uint8_t value) {
    const Canvas c = canvas(ImGui::GetFontSize() * 6);
    const float road = c.half * 0.35f;
    c.draw->AddRectFilled(ImVec2(c.centre.x - road, c.centre.y - c.half),
                          ImVec2(c.centre.x + road, c.centre.y + c.half), ROAD);
    c.draw->AddRectFilled(ImVec2(c.centre.x - c.half, c.centre.y - road),
                          ImVec2(c.centre.x + c.half, c.centre.y + road), ROAD);
    const float lamp = c.half * 0.08f;
    const auto head = [&](ImVec2 at, bool across, unsigned firstBit) {
        const ImU32 colours[3] = {RED, AMBER, GREEN};
        for (unsigned i = 0; i < 3; ++i) {
            const float step = lamp * 2.3f * (static_cast<float>(i) - 1);
            const ImVec2 centre = across ? ImVec2(at.x + step, at.y) : ImVec2(at.x, at.y + step);
            c.draw->AddCircleFilled(centre, lamp, lit((value >> (firstBit + i)) & 1, colours[i]));
        }
    };
    const float arm = c.half * 0.68f;
    head(ImVec2(c.centre.x + road * 1.45f, c.centre.y - arm), false, 0); // north-south
    head(ImVec2(c.centre.x - road * 1.45f, c.centre.y + arm), false, 0);
    head(ImVec2(c.centre.x - arm, c.centre.y - road * 1.45f), true, 3); // east-west
    head(ImVec2(c.centre.x + arm, c.centre.y + road * 1.45f), true, 3);
    const float corner = c.half * 0.85f;
    c.draw->AddRectFilled(ImVec2(c.centre.x - corner, c.centre.y - corner),
                          ImVec2(c.centre.x - corner + lamp * 2, c.centre.y - corner + lamp * 2),
                          lit(value & 0x40, GREEN)); // walk across north-south
    c.draw->AddRectFilled(ImVec2(c.centre.x + corner - lamp * 2, c.centre.y + corner - lamp * 2),
                          ImVec2(c.centre.x + corner, c.centre.y + corner), lit(value & 0x80, GREEN));
    ImGui::Text("%02X: NS %s, EW %s", value,
                value & 4   ? "go"
                : value & 2 ? "amber"
                : value & 1 ? "stop"
                            : "off",
                value & 0x20   ? "go"
                : value & 0x10 ? "amber"
                : value & 8    ? "stop"
                               : "off");
}

// The segments board with a digits board on the same chip is a multiplexed display: each digit
// shows what it last held while selected. Alone it is one digit.
void drawSegments(const BoardOnPort& board, std::uint8_t value, const LabDevice& chip,
                  const kestrin& machine) {
    std::optional<std::uint8_t> selectPort;
    for (const BoardOnPort& other : boardsOf(chip.chipLine))
        if (other.board == AddOnBoard::DIGITS) selectPort = other.port;
    if (!selectPort) {
        sevenSegmentDigit(value);
        ImGui::Text("%02X", value);
        return;
    }
    const auto digits =
        multiplexedDigits(machine.portActivity.events(), board.port, *selectPort, machine.tStates());
    for (int digit = 7; digit >= 0; --digit) {
        sevenSegmentDigit(digits[static_cast<std::size_t>(digit)].value_or(0));
        if (digit > 0) ImGui::SameLine(0, 2);
    }
    ImGui::TextDisabled("select on %02XH", *selectPort);
}

} // namespace

void drawAddOnBoard(LabBench& lab, const BoardOnPort& board, const LabDevice& chip, const LabReport& report,
                    const kestrin& machine, Requests& requests) {
    char id[48];
    std::snprintf(id, sizeof id, "board-%02X", board.port);
    const float wide = board.board == AddOnBoard::SEGMENTS || board.board == AddOnBoard::DAC ? 15.0f : 12.0f;
    ImGui::BeginChild(id, ImVec2(ImGui::GetFontSize() * wide, 0),
                      ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
    const std::string_view name = addOnBoardName(board.board);
    ImGui::Text("%.*s: port %c %02XH", static_cast<int>(name.size()), name.data(), board.portLetter,
                board.port);
    const std::uint8_t value = portValue(board, chip, machine);
    switch (board.board) {
    case AddOnBoard::LEDS:
    case AddOnBoard::DIGITS:
        ledRow(value);
        ImGui::Text("%02X", value);
        break;
    case AddOnBoard::SWITCHES: drawSwitches(board, machine, requests); break;
    case AddOnBoard::STEPPER: drawStepper(board, value, machine); break;
    case AddOnBoard::DAC: drawDac(board, value, report, machine); break;
    case AddOnBoard::ADC: drawAdc(lab, board, chip); break;
    case AddOnBoard::TRAFFIC: drawTraffic(value); break;
    case AddOnBoard::SEGMENTS: drawSegments(board, value, chip, machine); break;
    }
    ImGui::EndChild();
}
