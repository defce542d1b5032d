// The Watch tab: the watchpoints, a field to add one in kestrin-run's own words, why the run last
// stopped at one, and the warnings the run gave, each with its Help page a click away.
#include <string>

#include <imgui.h>

#include "ui/panel_style.h"
#include "ui/panels.h"

namespace {

void drawWatchField(DebugPanel& debug, Requests& requests) {
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 10);
    const bool entered =
        ImGui::InputTextWithHint("##watchtext", "write:2050", debug.watchText, sizeof debug.watchText,
                                 ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    if ((ImGui::Button("Add watchpoint") || entered) && debug.watchText[0] != '\0') {
        const ParsedWatchpoint parsed = parseWatchpoint(debug.watchText);
        debug.watchError = parsed.watchpoint ? "" : std::string(debug.watchText) + " " + parsed.error;
        if (parsed.watchpoint) {
            requests.addWatch(*parsed.watchpoint);
            debug.watchText[0] = '\0';
        }
    }
    helpMarker("write:2050 or write:2000-20FF (memory written), read:2050 (memory read), out:01 or in:02 "
               "(a port), B=00, HL=2050 or Z=1 (a register, pair or flag comes to equal a value). The run "
               "pauses after the instruction that did it; Step Back goes back before it. Right-click a byte "
               "in the Memory View to watch it.");
    if (!debug.watchError.empty()) ImGui::TextColored(ERROR_COLOUR, "%s", debug.watchError.c_str());
}

void drawWatchList(const Watchlist& watchlist, Requests& requests) {
    if (watchlist.empty()) ImGui::TextDisabled("No watchpoints.");
    for (std::size_t i = 0; i < watchlist.all().size(); ++i) {
        const Watchpoint& watchpoint = watchlist.all()[i];
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::SmallButton("Remove")) requests.removeWatch(watchpoint);
        ImGui::PopID();
        ImGui::SameLine();
        ImGui::TextUnformatted(watchpoint.text().c_str());
    }
}

void drawWarningsGiven(DebugPanel& debug, const Teacher& teacher) {
    ImGui::SeparatorText("Warnings");
    if (teacher.warnings().empty()) ImGui::TextDisabled("None so far.");
    for (std::size_t i = 0; i < teacher.warnings().size(); ++i) {
        const TeachWarning& warning = teacher.warnings()[i];
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::SmallButton("Why?")) {
            debug.showWarnings = true;
            debug.warningPage = warning.lesson;
        }
        ImGui::PopID();
        ImGui::SameLine();
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(WARNING_COLOUR, "%s", warning.report().c_str());
        ImGui::PopTextWrapPos();
    }
}

} // namespace

void drawWatchPanel(DebugPanel& debug, const LoopReport& report, Requests& requests) {
    ImGui::BeginChild("WatchPanel", ImVec2(0, 0), ImGuiChildFlags_Borders);
    if (!report.watchStop.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(CHANGED_COLOUR, "%s", report.watchStop.c_str());
        ImGui::PopTextWrapPos();
    }
    drawWatchField(debug, requests);
    drawWatchList(report.inspector.watchlist, requests);
    drawWarningsGiven(debug, report.inspector.teacher);
    ImGui::EndChild();
}
