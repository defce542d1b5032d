// The Lab panel: the lab kit around the machine. LEDs and seven-segment digits on the output
// ports, toggle switches on the input ports, the interrupt keys and lines, SID and SOD; then the
// chips on the board with their add-on boards, and the ports plotted against time.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/lab_boards.h"
#include "ui/panel_style.h"
#include "ui/panels.h"

void led(bool on) {
    const float size = ImGui::GetTextLineHeight();
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const ImVec2 centre(corner.x + size * 0.5f, corner.y + size * 0.5f);
    ImGui::GetWindowDrawList()->AddCircleFilled(centre, size * 0.38f,
                                                ImGui::GetColorU32(on ? LED_ON_COLOUR : LED_OFF_COLOUR));
    ImGui::Dummy(ImVec2(size, size));
}

void ledRow(std::uint8_t value) {
    for (int bit = 7; bit >= 0; --bit) {
        led((value >> bit) & 1);
        if (bit > 0) ImGui::SameLine(0, 1);
    }
}

void sevenSegmentDigit(std::uint8_t value) {
    const float height = ImGui::GetTextLineHeight() * 2.2f, width = height * 0.55f, thick = height * 0.09f;
    const ImVec2 o = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float left = o.x + thick, right = o.x + width - thick, top = o.y + thick * 0.5f,
                middle = o.y + height * 0.5f, bottom = o.y + height - thick * 0.5f;
    struct Segment {
        ImVec2 from, to;
    };
    const Segment segments[7] = {
        {{left, top}, {right, top}},        {{right, top}, {right, middle}},
        {{right, middle}, {right, bottom}}, {{left, bottom}, {right, bottom}},
        {{left, middle}, {left, bottom}},   {{left, top}, {left, middle}},
        {{left, middle}, {right, middle}},
    };
    for (int bit = 0; bit < 7; ++bit)
        draw->AddLine(segments[bit].from, segments[bit].to,
                      ImGui::GetColorU32((value >> bit) & 1 ? LED_ON_COLOUR : SEGMENT_OFF_COLOUR), thick);
    draw->AddCircleFilled(ImVec2(o.x + width + thick, bottom), thick * 0.7f,
                          ImGui::GetColorU32(value & 0x80 ? LED_ON_COLOUR : SEGMENT_OFF_COLOUR));
    ImGui::Dummy(ImVec2(width + thick * 2.5f, height));
}

// Two hex digits typed into a field, or none.
std::optional<std::uint8_t> typedPort(const char* text) {
    char* end = nullptr;
    const unsigned long port = std::strtoul(text, &end, 16);
    if (text[0] == '\0' || *end != '\0' || port > 0xFF) return std::nullopt;
    return static_cast<std::uint8_t>(port);
}

// A two-digit hex field and its button; the port typed, when the button is pressed.
std::optional<std::uint8_t> portField(const char* id, char (&text)[3], const char* button) {
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 2.5f);
    ImGui::InputTextWithHint(id, "00", text, sizeof text, ImGuiInputTextFlags_CharsHexadecimal);
    ImGui::SameLine();
    const std::optional<std::uint8_t> port = typedPort(text);
    ImGui::BeginDisabled(!port);
    const bool pressed = ImGui::Button(button);
    ImGui::EndDisabled();
    if (!pressed) return std::nullopt;
    text[0] = '\0';
    return port;
}

namespace {

constexpr const char* NOT_INTEL =
    "The interrupt lines, SID and SOD work under the Intel 8085 rules (CPU rules in the Register View). "
    "Under Kestrin's rules no interrupt is ever raised and RIM returns the byte SIM stored.";

void toggleIn(std::set<std::uint8_t>& ports, std::uint8_t port, bool in) {
    if (in)
        ports.insert(port);
    else
        ports.erase(port);
}

void drawOutputPorts(LabBench& lab, const kestrin& machine) {
    ImGui::SeparatorText("Output ports");
    const std::vector<std::uint8_t> shown = lab.outputsShown(machine.ports());
    if (shown.empty()) ImGui::TextDisabled("No port written yet: OUT lights its LEDs here.");
    for (const std::uint8_t port : shown) {
        const std::optional<std::uint8_t> value = machine.ports().outputs[port];
        char id[16];
        ImGui::Text("%02XH", port);
        ImGui::SameLine();
        ledRow(value.value_or(0));
        ImGui::SameLine();
        if (value)
            ImGui::Text("%02X", *value);
        else
            ImGui::TextDisabled("--");
        bool digit = lab.digitPorts.contains(port);
        if (digit) {
            ImGui::SameLine();
            sevenSegmentDigit(value.value_or(0));
        }
        ImGui::SameLine();
        std::snprintf(id, sizeof id, "digit##digit%02X", port);
        if (ImGui::Checkbox(id, &digit)) {
            toggleIn(lab.digitPorts, port, digit);
            settingsChanged();
        }
        ImGui::SetItemTooltip("Show the port as a seven-segment digit");
        ImGui::SameLine();
        bool pinned = lab.pinnedOutputs.contains(port);
        std::snprintf(id, sizeof id, "pin##pin%02X", port);
        if (ImGui::Checkbox(id, &pinned)) {
            toggleIn(lab.pinnedOutputs, port, pinned);
            settingsChanged();
        }
        ImGui::SetItemTooltip("Keep the port listed before the program writes it");
    }
    if (const std::optional<std::uint8_t> port = portField("##labPinPort", lab.newPinnedPort, "Pin port")) {
        lab.pinnedOutputs.insert(*port);
        settingsChanged();
    }
    helpMarker("Pinned ports show before the program writes them.");
    ImGui::TextDisabled("digit: bit 0 = a ... bit 6 = g, bit 7 = dp");
    helpMarker("Seven-segment digits are common cathode, a 1 lights a segment: bit 0 = a (top), 1 = b, "
               "2 = c, 3 = d, 4 = e, 5 = f, 6 = g (middle), 7 = dp (the decimal point).");
}

void drawInputPorts(LabBench& lab, const kestrin& machine, Requests& requests) {
    ImGui::SeparatorText("Input ports");
    for (std::size_t index = 0; index < machine.ports().inputs.size(); ++index) {
        const std::optional<std::uint8_t> value = machine.ports().inputs[index];
        if (!value) continue;
        const auto port = static_cast<std::uint8_t>(index);
        ImGui::Text("%02XH", port);
        for (int bit = 7; bit >= 0; --bit) {
            char id[24];
            std::snprintf(id, sizeof id, "##in%02X-bit%d", port, bit);
            bool on = (*value >> bit) & 1;
            ImGui::SameLine(0, bit == 3 ? 8 : 2);
            if (ImGui::Checkbox(id, &on)) {
                requests.setInputPort(port, static_cast<std::uint8_t>(*value ^ (1u << bit)));
                settingsChanged();
            }
            ImGui::SetItemTooltip("Bit %d of port %02XH", bit, port);
        }
        ImGui::SameLine();
        ImGui::Text("%02X", *value);
        ImGui::SameLine();
        char id[24];
        std::snprintf(id, sizeof id, "Remove##in%02X-remove", port);
        if (ImGui::SmallButton(id)) {
            requests.setInputPort(port, std::nullopt);
            settingsChanged();
        }
        ImGui::SetItemTooltip("Take the switches off: IN reads the unconnected port again");
    }
    if (const std::optional<std::uint8_t> port = portField("##labInPort", lab.newInputPort, "Add input port"))
        if (!machine.ports().inputs[*port]) {
            requests.setInputPort(*port, 0x00);
            settingsChanged();
        }
    helpMarker("Eight switches on the port (bit 7 on the left); IN reads them at once.");
}

// Keeps the next item on the row when it fits before rowEnd, else starts a new row: on a narrow
// screen the keys and lines wrap instead of running off the panel's edge.
void sameLineIfFits(float rowEnd, float width) {
    if (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + width <= rowEnd) ImGui::SameLine();
}

float buttonWidth(const char* label) {
    return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
}

float checkboxWidth(const char* label) {
    return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
           ImGui::CalcTextSize(label, nullptr, true).x;
}

// Under the Intel 8085's rules only; greyed otherwise, with a tooltip that says why.
void whyGreyed(bool lines) {
    if (!lines && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", NOT_INTEL);
}

void drawInterrupts(const kestrin& machine, Requests& requests) {
    ImGui::SeparatorText("Interrupts");
    const bool lines = isIntel8085Chip(machine.rules());
    const float rowEnd = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    ImGui::BeginDisabled(!lines);
    for (const InterruptLineFacts& facts : INTERRUPT_LINES) {
        const std::string label = std::string(facts.name) + "##raise-" + std::string(facts.option);
        if (facts.line != InterruptLine::TRAP) sameLineIfFits(rowEnd, buttonWidth(label.c_str()));
        if (ImGui::Button(label.c_str())) requests.raiseInterrupt(facts.line);
        if (lines) ImGui::SetItemTooltip("Raises %s until it is taken", std::string(facts.name).c_str());
        whyGreyed(lines);
    }
    for (const InterruptLine line : {InterruptLine::RST6_5, InterruptLine::RST5_5}) {
        const std::string label =
            "hold " + std::string(factsOf(line).option) + "##hold-" + std::string(factsOf(line).option);
        bool held = machine.held(line);
        if (line == InterruptLine::RST5_5) sameLineIfFits(rowEnd, checkboxWidth(label.c_str()));
        if (ImGui::Checkbox(label.c_str(), &held)) requests.holdLine(line, held);
        if (lines) ImGui::SetItemTooltip("Keeps the level-sensitive line high, as a switch would");
        whyGreyed(lines);
    }
    sameLineIfFits(rowEnd, checkboxWidth("SID"));
    bool sid = machine.sid();
    if (ImGui::Checkbox("SID##sid", &sid)) requests.setSid(sid);
    if (lines) ImGui::SetItemTooltip("The serial input pin, read by RIM as bit 7");
    whyGreyed(lines);
    // What RIM would read now, without RIM's own effect on the TRAP routine's saved IE.
    const std::uint8_t rim = machine.previewRim();
    ImGui::Text("RIM %02X: IE %d, masks %d%d%d", rim, (rim >> 3) & 1, (rim >> 2) & 1, (rim >> 1) & 1,
                rim & 1);
    if (lines)
        ImGui::SetItemTooltip("As RIM would read it now: IE, and the masks of 7.5, 6.5 and 5.5 (1 = masked)");
    whyGreyed(lines);
    ImGui::Text("pending %d%d%d (7.5 6.5 5.5)", (rim >> 6) & 1, (rim >> 5) & 1, (rim >> 4) & 1);
    if (lines)
        ImGui::SetItemTooltip("As RIM would read it now: the RST 7.5 latch, and the levels of 6.5 and 5.5");
    whyGreyed(lines);
    ImGui::SameLine();
    ImGui::Text("SOD");
    ImGui::SameLine();
    led(lines && machine.interrupts.sod);
    if (lines) ImGui::SetItemTooltip("The serial output pin, set by SIM");
    whyGreyed(lines);
    ImGui::EndDisabled();
}

// RST n ends the run like HLT, as a kit's monitor takes RST 1 or RST 5 for "program done".
void drawStopAtRestart(const kestrin& machine, Requests& requests) {
    char chosen[8] = "never";
    const std::optional<std::uint8_t> stopAt = machine.stopAtRestart();
    if (stopAt) std::snprintf(chosen, sizeof chosen, "RST %u", unsigned{*stopAt});
    // A button and its menu rather than a combo box, so that scripts can click it.
    const std::string button = std::string("Stop at: ") + chosen + "##stopRst";
    if (ImGui::Button(button.c_str())) ImGui::OpenPopup("StopAtRestart");
    if (ImGui::BeginPopup("StopAtRestart")) {
        if (ImGui::Selectable("never##stopRst-never", !stopAt)) {
            requests.setStopAtRestart(std::nullopt);
            settingsChanged();
        }
        for (std::uint8_t number = 0; number < 8; ++number) {
            char label[24];
            std::snprintf(label, sizeof label, "RST %u##stopRst%u", unsigned{number}, unsigned{number});
            if (ImGui::Selectable(label, stopAt == number)) {
                requests.setStopAtRestart(number);
                settingsChanged();
            }
        }
        ImGui::EndPopup();
    }
    helpMarker("The chosen RST ends the program like HLT, as on kits whose monitor takes RST 1 or RST 5 "
               "for \"program done\". Kept between runs.");
}

} // namespace

// A watchpoint on a port, in one row: the run stops when the program writes (OUT) or reads (IN) it.
void drawPortWatch(LabBench& lab, Requests& requests) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Watch port");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 2.5f);
    ImGui::InputTextWithHint("##watchport", "00", lab.watchPort, sizeof lab.watchPort,
                             ImGuiInputTextFlags_CharsHexadecimal);
    const std::optional<std::uint8_t> port = typedPort(lab.watchPort);
    ImGui::BeginDisabled(!port);
    for (const auto& [label, kind] : {std::pair{"OUT##watch-out", Watchpoint::Kind::OUT},
                                      std::pair{"IN##watch-in", Watchpoint::Kind::IN}}) {
        ImGui::SameLine();
        if (ImGui::SmallButton(label) && port) {
            Watchpoint watchpoint;
            watchpoint.kind = kind;
            watchpoint.first = watchpoint.last = *port;
            requests.addWatch(watchpoint);
        }
        ImGui::SetItemTooltip(
            "The run pauses after the program's next %s at this port (the Watch tab lists it)",
            kind == Watchpoint::Kind::OUT ? "OUT" : "IN");
    }
    ImGui::EndDisabled();
}

// The ports with their LEDs and switches, the interrupt keys and lines.
void drawLabPanel(LabBench& lab, const kestrin& machine, Requests& requests) {
    ImGui::BeginChild("LabPanel", ImVec2(0, 0), ImGuiChildFlags_Borders);
    if (ImGui::BeginTable("LabColumns", 2, ImGuiTableFlags_Resizable | ImGuiTableFlags_BordersInnerV)) {
        ImGui::TableSetupColumn("ports", ImGuiTableColumnFlags_WidthStretch, 0.56f);
        ImGui::TableSetupColumn("interrupts", ImGuiTableColumnFlags_WidthStretch, 0.44f);
        ImGui::TableNextColumn();
        drawOutputPorts(lab, machine);
        drawInputPorts(lab, machine, requests);
        drawPortWatch(lab, requests);
        ImGui::TableNextColumn();
        drawStopAtRestart(machine, requests);
        drawInterrupts(machine, requests);
        ImGui::EndTable();
    }
    ImGui::EndChild();
}
