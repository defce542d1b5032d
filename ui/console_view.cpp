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
    ImGui::BeginChild("ConsolePanel", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened);
    ImGui::Text("Console");
    ImGui::SameLine();
    bool narrate = machine.narration();
    if (ImGui::Checkbox("Narrate", &narrate)) requests.setNarration(narrate);
    ImGui::SetItemTooltip("Off, nothing is narrated, here or on the console: programs run faster");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::max(ImGui::GetFontSize() * 4, ImGui::GetContentRegionAvail().x));
    ImGui::InputTextWithHint("##consoleSearch", "search", panel.search, sizeof panel.search);

    if (!narrate) ImGui::TextDisabled("Narration is off: tick Narrate to read what each instruction does.");
    std::vector<std::size_t> shown;
    const bool searching = panel.search[0] != '\0';
    if (searching)
        for (std::size_t i = 0; i < console.size(); ++i)
            if (containsIgnoringCase(console.line(i).text, panel.search)) shown.push_back(i);
    const std::size_t count = searching ? shown.size() : console.size();
    panel.linesListed = count;

    // Following the end is done before the list is drawn, on its known height, so that the frame
    // that brings new lines already shows them; and only when lines came or the list changed its
    // size, so that a wheel turned meanwhile is not overridden.
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    const float contentHeight =
        count == 0 ? 0.0f : static_cast<float>(count) * lineHeight - ImGui::GetStyle().ItemSpacing.y;
    // At least three lines: under large fonts on a small screen the panel scrolls to them.
    const float viewHeight = std::max(ImGui::GetContentRegionAvail().y, lineHeight * 3);
    ImGui::SetNextWindowContentSize(ImVec2(0.0f, contentHeight));
    const bool follow =
        panel.followEnd && (contentHeight != panel.followedEnd || viewHeight != panel.followedHeight);
    if (follow) {
        ImGui::SetNextWindowScroll(ImVec2(-1.0f, contentHeight));
        panel.followedEnd = contentHeight;
        panel.followedHeight = viewHeight;
    }
    ImGui::BeginChild("ConsoleLines", ImVec2(0, viewHeight), 0, ImGuiWindowFlags_HorizontalScrollbar);
    // Only the user moves the list (wheel, scroll bar, keys) besides the following above: at the
    // end it follows new lines, above it it stays where the user reads. A change the height did not
    // show (a horizontal scroll bar coming) is caught up in the next frame.
    const float scrollY = ImGui::GetScrollY(), endY = ImGui::GetScrollMaxY();
    if (!follow && scrollY != panel.lastScrollY)
        panel.followEnd = scrollY >= endY;
    else if (panel.followEnd && scrollY < endY)
        ImGui::SetScrollY(endY);
    panel.lastScrollY = scrollY;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(count), lineHeight);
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
    ImGui::EndChild();
    ImGui::EndChild();
}
