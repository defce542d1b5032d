// The Console panel: the narration of the run, searchable, the last instruction's lines on a bar.
#include <algorithm>
#include <vector>

#include <imgui.h>

#include "ui/panel_style.h"
#include "ui/panels.h"

// The narration as the console shows it, the last instruction's lines on a bar. It follows the
// end while the user has not scrolled up; the search keeps only the lines that contain its text.
void drawConsole(ConsolePanel& panel, const kestrin& machine, Requests& requests) {
    const ConsoleRing& console = panel.lines;
    ImGui::BeginChild("ConsolePanel", ImVec2(0, 0), ImGuiChildFlags_Borders);
    ImGui::Text("Console");
    ImGui::SameLine();
    bool narrate = machine.narration();
    if (ImGui::Checkbox("Narrate", &narrate)) requests.setNarration(narrate);
    ImGui::SetItemTooltip("Off, nothing is narrated, here or on the console: programs run faster");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::max(ImGui::GetFontSize() * 4, ImGui::GetContentRegionAvail().x));
    ImGui::InputTextWithHint("##consoleSearch", "search", panel.search, sizeof panel.search);

    if (!narrate) ImGui::TextDisabled("Narration is off: tick Narrate to read what each instruction does.");
    ImGui::BeginChild("ConsoleLines", ImVec2(0, 0), 0, ImGuiWindowFlags_HorizontalScrollbar);
    std::vector<std::size_t> shown;
    const bool searching = panel.search[0] != '\0';
    if (searching)
        for (std::size_t i = 0; i < console.size(); ++i)
            if (containsIgnoringCase(console.line(i).text, panel.search)) shown.push_back(i);
    const std::size_t count = searching ? shown.size() : console.size();
    panel.linesListed = count;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(count));
    while (clipper.Step())
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const std::size_t index =
                searching ? shown[static_cast<std::size_t>(row)] : static_cast<std::size_t>(row);
            const ConsoleRing::Line& line = console.line(index);
            if (console.isCurrentInstruction(line))
                textOnBar(line.text.c_str(), CURRENT_BAR_COLOUR);
            else
                ImGui::TextUnformatted(line.text.c_str());
        }
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::EndChild();
}
