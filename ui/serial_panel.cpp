// The Serial tab: a terminal on the 8251's line. What the program transmits is shown as it
// arrives; the keys typed on the line below go to the receiver, one character as the program reads
// the one before, as a terminal's keys reach a real USART.
#include <string>

#include <imgui.h>

#include "ui/lab_boards.h"
#include "ui/panels.h"

void drawSerialPanel(LabBench& lab, const LabReport& report, Requests& requests) {
    const LabDevice* serial = report.serialDevice();
    if (!serial) {
        ImGui::TextDisabled(
            "No 8251 on the board: put one on in Lab > Devices (8251@50), and this is its terminal.");
        return;
    }
    ImGui::Text("%s", serial->line.c_str());
    if (!report.serialTyped.empty()) {
        ImGui::SameLine();
        ImGui::TextDisabled("(%zu typed, waiting for the receiver)", report.serialTyped.size());
    }
    const float typingHeight = ImGui::GetFrameHeightWithSpacing();
    ImGui::BeginChild("SerialText", ImVec2(0, -typingHeight), ImGuiChildFlags_Borders);
    ImGui::TextUnformatted(report.serialText.c_str());
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::SetNextItemWidth(-ImGui::GetFontSize() * 10);
    const bool entered =
        ImGui::InputTextWithHint("##serialLine", "type, then Enter", lab.serialLine, sizeof lab.serialLine,
                                 ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    const bool send = ImGui::Button("Send##serialSend");
    ImGui::SameLine();
    const bool sendReturn = ImGui::Button("Send CR##serialCr");
    if (entered || send || sendReturn) {
        requests.typeSerial(std::string(lab.serialLine) + (entered || sendReturn ? "\r" : ""));
        lab.serialLine[0] = '\0';
        if (entered) ImGui::SetKeyboardFocusHere(-1);
    }
}
