// The Trace tab: the last instructions executed, oldest first, each with the registers and flags
// it left and the T-states it took; only the rows in view are laid out.
#include <cstdio>

#include <imgui.h>

#include "ui/panel_style.h"
#include "ui/panels.h"

void drawTracePanel(DebugPanel& debug, const LoopReport& report, WindowRequests& window) {
    const Trace& trace = report.inspector.trace;
    ImGui::BeginDisabled(trace.size() == 0);
    if (ImGui::Button("Export Trace...")) window.exportTraceDialog = true;
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::TextDisabled("the last %zu of %llu steps", trace.size(),
                        static_cast<unsigned long long>(trace.steps()));
    // How File > Export Trace or File > Lab Record went.
    if (!report.recordSave.message.empty())
        ImGui::TextColored(report.recordSave.failed ? ERROR_COLOUR
                                                    : ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled),
                           "%s", report.recordSave.message.c_str());
    constexpr ImGuiTableFlags FLAGS = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg |
                                      ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit;
    static const char* const COLUMNS[] = {"Step", "PC", "Bytes", "Instruction", "A",  "B",     "C",
                                          "D",    "E",  "H",     "L",           "SP", "Flags", "T"};
    if (!ImGui::BeginTable("TraceTable", 14, FLAGS)) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    for (const char* column : COLUMNS)
        ImGui::TableSetupColumn(column);
    ImGui::TableHeadersRow();
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(trace.size()));
    while (clipper.Step())
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const TraceEntry& entry = trace.at(static_cast<std::size_t>(row));
            char bytes[12] = "";
            for (std::size_t i = 0, at = 0; i < entry.size; ++i)
                at += static_cast<std::size_t>(
                    std::snprintf(bytes + at, sizeof bytes - at, i ? " %02X" : "%02X", entry.bytes[i]));
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::Text("%llu", static_cast<unsigned long long>(entry.step));
            ImGui::TableNextColumn();
            ImGui::Text("%04X", entry.pc);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(bytes);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(entry.instruction().c_str());
            for (const unsigned value : {entry.a, entry.b, entry.c, entry.d, entry.e, entry.h, entry.l}) {
                ImGui::TableNextColumn();
                ImGui::Text("%02X", value);
            }
            ImGui::TableNextColumn();
            ImGui::Text("%04X", entry.sp);
            ImGui::TableNextColumn();
            ImGui::Text("%02X", entry.flags);
            ImGui::TableNextColumn();
            ImGui::Text("%u", entry.tStates);
        }
    // The newest row stays in view while the list is scrolled to its end.
    if (debug.traceFollowsEnd && ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1)
        ImGui::SetScrollHereY(1.0f);
    ImGui::EndTable();
}
