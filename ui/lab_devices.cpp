// The Devices tab: a chip put on the board by the same line as kestrin-run's --device, the chips
// on the board with Remove, and their add-on boards, each in a frame of its own, there or in the
// Lab Boards window beside the port plot.
#include <cstdio>
#include <string>

#include <imgui.h>

#include "ui/lab_boards.h"
#include "ui/panel_style.h"
#include "ui/panels.h"

namespace {

constexpr const char* LINE_HELP =
    "KIND@ADDRESS[,option=value...], as kestrin-run's --device: 8255@40, 8253@48,out0=7.5, 8251@50. "
    "Boards plug into an 8255's or 8155's ports: porta=, portb=, portc= leds, switches, stepper, dac, adc, "
    "traffic, segments or digits, e.g. 8255@40,porta=stepper. A chip brings the Intel 8085's rules.";

void drawDeviceLine(LabBench& lab, const LabReport& report, Requests& requests) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Device");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 16);
    const bool entered =
        ImGui::InputTextWithHint("##deviceLine", "KIND@ADDRESS,option=value", lab.deviceLine,
                                 sizeof lab.deviceLine, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    ImGui::BeginDisabled(lab.deviceLine[0] == '\0');
    const bool pressed = ImGui::Button("Put on##putDevice");
    ImGui::EndDisabled();
    helpMarker(LINE_HELP);
    if ((entered || pressed) && lab.deviceLine[0] != '\0') {
        requests.attachDevice(lab.deviceLine);
        lab.showBoardsWindow = true; // the boards want more room than the tab has
        lab.deviceLine[0] = '\0';
    }
    if (!report.deviceError.empty()) ImGui::TextColored(WARNING_COLOUR, "%s", report.deviceError.c_str());
}

// One row per chip: its line and Remove.
void drawDeviceList(const LabReport& report, Requests& requests) {
    if (report.devices.empty()) {
        ImGui::TextDisabled("No chip on the board yet: type a line above, such as 8255@40,porta=leds.");
        return;
    }
    for (std::size_t index = 0; index < report.devices.size(); ++index) {
        char id[32];
        std::snprintf(id, sizeof id, "Remove##removeDevice%zu", index);
        if (ImGui::SmallButton(id)) requests.detachDevice(index);
        ImGui::SetItemTooltip("Take the chip off the board: its ports read as before it came");
        ImGui::SameLine();
        ImGui::TextUnformatted(report.devices[index].line.c_str());
    }
}

} // namespace

std::uint64_t boardCpuHz(const LabReport& report) {
    for (const LabDevice& each : report.devices)
        if (const auto cpu = each.chipLine.value("cpu"))
            if (const auto hz = decimalOption(*cpu, 100'000'000); hz && *hz > 0) return *hz;
    return KIT_CPU_HZ;
}

void drawLabDevices(LabBench& lab, const LabReport& report, const kestrin& machine, Requests& requests) {
    drawDeviceLine(lab, report, requests);
    ImGui::SameLine();
    ImGui::Checkbox("Boards window##boardsWindow", &lab.showBoardsWindow);
    ImGui::SetItemTooltip("The chips' boards and the port plot in a larger window of their own");
    drawDeviceList(report, requests);
    if (!lab.showBoardsWindow) drawAddOnBoards(lab, report, machine, requests, 0);
}

void drawAddOnBoards(LabBench& lab, const LabReport& report, const kestrin& machine, Requests& requests,
                     float height) {
    ImGui::BeginChild("LabDevices", ImVec2(0, height), ImGuiChildFlags_Borders);
    const float rowEnd = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    bool first = true;
    for (const LabDevice& chip : report.devices)
        for (const BoardOnPort& board : boardsOf(chip.chipLine)) {
            // Boards side by side while they fit, as on a bench.
            if (!first && ImGui::GetItemRectMax().x + ImGui::GetFontSize() * 13 < rowEnd) ImGui::SameLine();
            first = false;
            drawAddOnBoard(lab, board, chip, report, machine, requests);
        }
    if (first) ImGui::TextDisabled("No add-on board yet: 8255@40,porta=leds plugs one in.");
    ImGui::EndChild();
}

void drawLabBoardsWindow(LabBench& lab, const LabReport& report, const kestrin& machine, Requests& requests) {
    if (!lab.showBoardsWindow) return;
    // Over the Memory View, which a lab session needs least.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.08f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(display.x * 0.49f, display.y * 0.9f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(1.0f); // opaque over the panels beneath
    if (ImGui::Begin("Lab Boards", &lab.showBoardsWindow)) {
        drawAddOnBoards(lab, report, machine, requests, ImGui::GetContentRegionAvail().y * 0.58f);
        drawPortPlot(lab, report, machine);
    }
    ImGui::End();
}
