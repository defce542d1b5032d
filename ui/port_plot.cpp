// The Lab tab's Plot part: the ports the boards sit on and the ports chosen, against time, from the
// machine's port activity record; a DAC's port as its output voltage, the others as their eight
// bit lines, as a logic analyser shows them. The time axis is in T-states and in microseconds at
// the processor's clock. Drawn with Dear ImGui's draw list.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>

#include <imgui.h>

#include "ui/lab_boards.h"
#include "ui/panel_style.h"

namespace {

// The spans the plot shows, in T-states: a thousandth of a second up to half a minute at 3 MHz.
constexpr std::uint64_t SPANS[] = {1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};
constexpr const char* SPAN_NAMES[] = {"1 000", "10 000", "100 000", "1 000 000", "10 000 000", "100 000 000"};
// How far back the plot looks for the value a port held when its span begins.
constexpr std::size_t LOOK_BACK = 100'000;

const ImU32 TRACE_COLOUR = IM_COL32(120, 220, 120, 255);
const ImU32 GRID_COLOUR = IM_COL32(90, 90, 90, 160);

struct Row {
    std::uint8_t port;
    std::string label;
    bool analog;
};

// The ports to plot: every board's port (the DAC's as a voltage), then the chosen ones.
std::vector<Row> plotRows(const LabBench& lab, const LabReport& report) {
    std::vector<Row> rows;
    std::set<std::uint8_t> listed;
    for (const LabDevice& chip : report.devices)
        for (const BoardOnPort& board : boardsOf(chip.chipLine))
            if (listed.insert(board.port).second)
                rows.push_back(
                    {board.port, std::string(addOnBoardName(board.board)), board.board == AddOnBoard::DAC});
    for (const std::uint8_t port : lab.plottedPorts)
        if (listed.insert(port).second) rows.push_back({port, "", false});
    return rows;
}

// The port's value at each change within the span, the first being the value it held when the
// span began (none when the record has nothing of the port before then).
struct Change {
    std::uint64_t tStates;
    std::uint8_t value;
};
std::vector<Change> changesOf(const std::deque<PortEvent>& events, std::uint8_t port, const TimeAxis& axis) {
    std::vector<Change> changes;
    const auto begin = std::ranges::lower_bound(events, axis.first, {}, &PortEvent::tStates);
    auto back = begin;
    for (std::size_t looked = 0; back != events.begin() && looked < LOOK_BACK; ++looked)
        if ((--back)->port == port) {
            changes.push_back({axis.first, back->value});
            break;
        }
    for (auto each = begin; each != events.end() && each->tStates <= axis.last; ++each)
        if (each->port == port) changes.push_back({each->tStates, each->value});
    return changes;
}

// A row's trace across size at the cursor.
void drawTrace(const std::vector<Change>& changes, const TimeAxis& axis, ImVec2 size, bool analog) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRect(at, ImVec2(at.x + size.x, at.y + size.y), GRID_COLOUR);
    const auto x = [&](std::uint64_t t) { return at.x + static_cast<float>(axis.fraction(t)) * size.x; };
    const unsigned lanes = analog ? 1 : 8;
    const float laneHeight = size.y / static_cast<float>(lanes);
    for (unsigned lane = 0; lane < lanes; ++lane) {
        // Bit 7 in the top lane; a DAC's lane spans 00H at the bottom to FFH at the top.
        const float top = at.y + laneHeight * static_cast<float>(lane) + 1, bottom = top + laneHeight - 2;
        const auto y = [&](std::uint8_t value) {
            const float level = analog ? value / 255.0f : static_cast<float>((value >> (7 - lane)) & 1);
            return bottom - level * (bottom - top);
        };
        for (std::size_t i = 0; i < changes.size(); ++i) {
            const float from = x(changes[i].tStates);
            const float to = i + 1 < changes.size() ? x(changes[i + 1].tStates) : x(axis.last);
            draw->AddLine(ImVec2(from, y(changes[i].value)), ImVec2(to, y(changes[i].value)), TRACE_COLOUR);
            if (i + 1 < changes.size())
                draw->AddLine(ImVec2(to, y(changes[i].value)), ImVec2(to, y(changes[i + 1].value)),
                              TRACE_COLOUR);
        }
    }
    ImGui::Dummy(size);
}

// The ticks under the traces: T-states, and microseconds at the clock.
void drawTimeAxis(const TimeAxis& axis, float left, float width) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const std::uint64_t step = axis.tickStep(5);
    const float line = ImGui::GetTextLineHeight();
    for (std::uint64_t t = (axis.first + step - 1) / step * step; t <= axis.last; t += step) {
        const float x = left + static_cast<float>(axis.fraction(t)) * width;
        char label[48];
        std::snprintf(label, sizeof label, "%llu T", static_cast<unsigned long long>(t));
        draw->AddLine(ImVec2(x, at.y), ImVec2(x, at.y + 4), GRID_COLOUR);
        draw->AddText(ImVec2(x + 2, at.y), ImGui::GetColorU32(ImGuiCol_Text), label);
        std::snprintf(label, sizeof label, "%.1f us", axis.microseconds(t));
        draw->AddText(ImVec2(x + 2, at.y + line), ImGui::GetColorU32(ImGuiCol_TextDisabled), label);
    }
    ImGui::Dummy(ImVec2(width, line * 2));
}

void drawPlotChoices(LabBench& lab) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Span");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 9);
    lab.plotSpan = std::clamp(lab.plotSpan, 0, static_cast<int>(std::size(SPANS)) - 1);
    ImGui::SliderInt("T-states##plotSpan", &lab.plotSpan, 0, static_cast<int>(std::size(SPANS)) - 1,
                     SPAN_NAMES[lab.plotSpan], ImGuiSliderFlags_NoInput);
    ImGui::SameLine();
    if (const auto port = portField("##plotPort", lab.newPlotPort, "Plot port"))
        lab.plottedPorts.insert(*port);
    if (!lab.plottedPorts.empty()) {
        ImGui::SameLine();
        if (ImGui::SmallButton("Clear##plotClear")) lab.plottedPorts.clear();
        ImGui::SetItemTooltip("Plot only the boards' ports again");
    }
}

} // namespace

void drawPortPlot(LabBench& lab, const LabReport& report, const kestrin& machine, float height) {
    ImGui::BeginChild("PortPlot", ImVec2(0, height), ImGuiChildFlags_Borders);
    drawPlotChoices(lab);
    const PortActivity& activity = machine.portActivity;
    const std::vector<Row> rows = plotRows(lab, report);
    if (!activity.isRecording()) {
        ImGui::TextDisabled(
            "Put a chip on the board (Devices) and the ports' activity is recorded and plotted here.");
    } else if (rows.empty()) {
        ImGui::TextDisabled("No board on the chips yet: plug one in (porta=dac ...) or type a port to plot.");
    }
    const TimeAxis axis = latestSpan(machine.tStates(), SPANS[lab.plotSpan], boardCpuHz(report));
    const float labelWidth = ImGui::GetFontSize() * 6;
    const float width = std::max(ImGui::GetContentRegionAvail().x - labelWidth, 50.0f);
    for (const Row& row : rows) {
        ImGui::BeginGroup();
        ImGui::Text("%02XH", row.port);
        ImGui::TextDisabled("%s", row.label.c_str());
        ImGui::EndGroup();
        ImGui::SameLine(labelWidth);
        drawTrace(changesOf(activity.events(), row.port, axis), axis,
                  ImVec2(width, ImGui::GetTextLineHeight() * (row.analog ? 4.0f : 3.0f)), row.analog);
    }
    if (!rows.empty()) {
        ImGui::SetCursorPosX(labelWidth);
        drawTimeAxis(axis, ImGui::GetCursorScreenPos().x, width);
    }
    if (activity.dropped() > 0)
        ImGui::TextDisabled("The record keeps the latest %zu events; %llu older ones gave way.",
                            activity.events().size(), static_cast<unsigned long long>(activity.dropped()));
    ImGui::EndChild();
}

void drawPortTrace(const kestrin& machine, std::uint8_t port, const TimeAxis& axis, ImVec2 size,
                   bool analog) {
    drawTrace(changesOf(machine.portActivity.events(), port, axis), axis, size, analog);
}
