// The menu bar (File with its Examples, Help) and the instruction reference window.
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/control/examples.h"
#include "app/control/instruction_reference.h"
#include "ui/panel_style.h"
#include "ui/panels.h"

namespace {

// The reference under each set of rules, built once: the flags come from running the engine.
const std::vector<ReferenceRow>& referenceFor(CpuRules rules) {
    static const std::vector<ReferenceRow> kestrinRows = instructionReference(CpuRules::KESTRIN);
    static const std::vector<ReferenceRow> intelRows = instructionReference(CpuRules::INTEL_8085);
    static const std::vector<ReferenceRow> intel8080Rows = instructionReference(CpuRules::INTEL_8080);
    static const std::vector<ReferenceRow> undocumentedRows =
        instructionReference(CpuRules::INTEL_UNDOCUMENTED);
    switch (rules) {
    case CpuRules::KESTRIN: return kestrinRows;
    case CpuRules::INTEL_8085: return intelRows;
    case CpuRules::INTEL_UNDOCUMENTED: return undocumentedRows;
    default: return intel8080Rows;
    }
}

const char* rulesName(CpuRules rules) {
    switch (rules) {
    case CpuRules::KESTRIN: return "Kestrin's rules";
    case CpuRules::INTEL_8085: return "the Intel 8085 data sheet's rules";
    case CpuRules::INTEL_UNDOCUMENTED: return "the Intel 8085 with its undocumented instructions";
    default: return "the Intel 8080's rules";
    }
}

} // namespace

void drawExamplesMenu(GuiState& gui) {
    if (!ImGui::BeginMenu("Examples")) return;
    const bool found = !gui.help.examplesFolder.empty();
    for (const Example& example : EXAMPLES)
        if (ImGui::MenuItem(example.title, example.file, false, found)) {
            chooseExample(gui, example);
            if (*example.settings) settingsChanged();
        }
    if (!found) ImGui::TextDisabled("(the examples folder was not found)");
    ImGui::EndMenu();
}

// One row a mnemonic; the one asked for (F1) is selected and scrolled to.
void drawInstructionReference(HelpPanel& help, CpuRules rules) {
    if (!help.showReference) return;
    if (beginCentredWindow("Instruction Reference", &help.showReference, ImVec2(0.7f, 0.6f))) {
        ImGui::TextWrapped(
            "Opcodes (hex), bytes, T-states (as the data sheet counts them) and the flags each "
            "instruction changes under %s (switch them in the Register View).",
            rulesName(rules));
        ImGui::SetNextItemWidth(ImGui::GetFontSize() * 20);
        ImGui::InputTextWithHint("##referenceSearch", "Search: a mnemonic or what it does",
                                 help.referenceSearch, sizeof help.referenceSearch);
        const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                      ImGuiTableFlags_ScrollY | ImGuiTableFlags_SizingFixedFit |
                                      ImGuiTableFlags_Resizable;
        if (ImGui::BeginTable("Reference", 6, flags)) {
            ImGui::TableSetupScrollFreeze(0, 1);
            ImGui::TableSetupColumn("Mnemonic");
            // MVI's and INR's eight opcodes wrap onto two lines.
            ImGui::TableSetupColumn("Opcodes", ImGuiTableColumnFlags_WidthFixed,
                                    ImGui::CalcTextSize("06, 0E, 16, 1E, 26,").x);
            ImGui::TableSetupColumn("Bytes");
            ImGui::TableSetupColumn("T-states", ImGuiTableColumnFlags_WidthFixed,
                                    ImGui::CalcTextSize("4, with M 10 ").x);
            ImGui::TableSetupColumn("Flags");
            ImGui::TableSetupColumn("What it does", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableHeadersRow();
            for (const ReferenceRow& row : referenceFor(rules)) {
                if (!referenceRowMatches(row, help.referenceSearch)) continue;
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                const bool chosen = row.mnemonic == help.referenceMnemonic;
                const std::string label = row.mnemonic + "##ref" + row.mnemonic;
                if (ImGui::Selectable(label.c_str(), chosen, ImGuiSelectableFlags_SpanAllColumns))
                    help.referenceMnemonic = row.mnemonic;
                if (chosen && help.scrollToMnemonic) {
                    ImGui::SetScrollHereY(0.3f);
                    help.scrollToMnemonic = false;
                }
                ImGui::TableNextColumn();
                ImGui::TextWrapped("%s", row.opcodes.c_str());
                ImGui::TableNextColumn();
                ImGui::Text("%d", row.bytes);
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(row.tStates.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(row.flags.c_str());
                ImGui::TableNextColumn();
                ImGui::TextWrapped("%s", row.description.c_str());
            }
            ImGui::EndTable();
        }
    }
    ImGui::End();
}

// F1: the reference, at the mnemonic of the line the text cursor is on when a text field (the
// code editor) has the keyboard focus.
void openReferenceAtCursor(HelpPanel& help) {
    const ImGuiContext& g = *GImGui;
    const ImGuiInputTextState& state = g.InputTextState;
    if (g.ActiveId == 0 || state.ID != g.ActiveId || state.TextA.Size == 0) {
        help.showReferenceFor("");
        return;
    }
    const std::string text(state.TextA.Data, static_cast<std::size_t>(state.TextLen));
    const std::size_t cursor = std::min(static_cast<std::size_t>(state.GetCursorPos()), text.size());
    const std::size_t begin = text.rfind('\n', cursor == 0 ? 0 : cursor - 1);
    const std::size_t start = begin == std::string::npos || cursor == 0 ? 0 : begin + 1;
    const std::size_t end = text.find('\n', start);
    help.showReferenceFor(mnemonicOfLine(text.substr(start, end == std::string::npos ? end : end - start)));
}
