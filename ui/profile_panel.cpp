// The Profile tab: where the run's time went. The total, the time it takes at the chosen clock,
// and each subroutine from its CALL to its RET; the File View shows each line's share.
#include <string>

#include <imgui.h>

#include "ui/panels.h"

void drawProfilePanel(DebugPanel& debug, const RunInspector& inspector) {
    const Profile& profile = inspector.profile;
    ImGui::BeginChild("ProfilePanel", ImVec2(0, 0), ImGuiChildFlags_Borders);
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 6);
    ImGui::InputFloat("MHz clock", &debug.clockMHz, 0, 0, "%.3f");
    if (debug.clockMHz < 0.001f) debug.clockMHz = 0.001f;
    ImGui::SameLine();
    ImGui::TextDisabled("(3.072 MHz: a 6.144 MHz crystal)");
    const double clockHz = static_cast<double>(debug.clockMHz) * 1e6;
    ImGui::Text("Total: %llu instructions, %llu T-states = %s",
                static_cast<unsigned long long>(profile.totalSteps()),
                static_cast<unsigned long long>(profile.totalTStates()),
                timeAtClock(profile.totalTStates(), clockHz).c_str());
    ImGui::TextDisabled("Each line's count and share of the T-states show in the File View. Reset starts "
                        "the profile again.");
    const std::vector<RoutineProfile> routines = profile.routines();
    if (routines.empty()) {
        ImGui::TextDisabled("No subroutine was called.");
        ImGui::EndChild();
        return;
    }
    if (ImGui::BeginTable("Routines", 5,
                          ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                              ImGuiTableFlags_SizingFixedFit)) {
        for (const char* column : {"Subroutine", "Address", "Calls", "T-states", "Time"})
            ImGui::TableSetupColumn(column);
        ImGui::TableHeadersRow();
        for (const RoutineProfile& routine : routines) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(routine.name.c_str());
            ImGui::TableNextColumn();
            ImGui::Text("%04X", routine.address);
            ImGui::TableNextColumn();
            ImGui::Text("%llu", static_cast<unsigned long long>(routine.calls));
            ImGui::TableNextColumn();
            ImGui::Text("%llu", static_cast<unsigned long long>(routine.tStates));
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(timeAtClock(routine.tStates, clockHz).c_str());
        }
        ImGui::EndTable();
    }
    ImGui::EndChild();
}
