// The assignment beside the code editor: the task as the instructor wrote it, what the code must
// keep to, and Check with its table of the visible cases. Hidden cases never reach the window;
// the panel only says how many there are.
#include <algorithm>
#include <cfloat>
#include <string>

#include <imgui.h>

#include "ui/panel_style.h"
#include "ui/panels.h"

namespace {

const ImVec4 PASSED_COLOUR(0.45f, 0.9f, 0.45f, 1.0f);

std::string listOf(const std::vector<std::string>& words) {
    std::string list;
    for (const std::string& word : words)
        list += (list.empty() ? "" : ", ") + word;
    return list;
}

// The rules the program is graded under besides the cases: syntax, size, mnemonics.
std::string rulesOf(const Assignment& task) {
    std::string rules = task.syntax == Syntax::EXTENDED ? "Extended syntax" : "Standard syntax";
    const CodeConstraints& code = task.constraints;
    if (code.maxBytes) rules += "; at most " + std::to_string(*code.maxBytes) + " bytes of code";
    if (!code.mustUse.empty()) rules += "; must use " + listOf(code.mustUse);
    if (!code.mustNotUse.empty()) rules += "; must not use " + listOf(code.mustNotUse);
    if (!task.reportedWarnings.empty()) rules += "; the grader reports the warnings your program gives";
    return rules + ".";
}

// What Check runs, and what only the grader will.
std::string casesNote(const AssignmentCheck& assignment) {
    const Assignment& task = assignment.assignment();
    std::string note = "Check runs the " + std::to_string(assignment.visibleCases()) + " visible cases.";
    if (task.hiddenCases > 0)
        note += " " + std::to_string(task.hiddenCases) +
                (task.hiddenCases == 1 ? " hidden case is" : " hidden cases are") +
                " graded only when you hand in your work.";
    if (task.referenceCases > 0)
        note += " " + std::to_string(task.referenceCases) +
                (task.referenceCases == 1 ? " case is" : " cases are") +
                " checked against the instructor's solution, only when graded.";
    return note;
}

void drawTask(const AssignmentCheck& assignment) {
    const Assignment& task = assignment.assignment();
    ImGui::TextUnformatted(task.title.empty() ? "Assignment" : task.title.c_str());
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    textKeepingEnd(assignment.path);
    ImGui::PopStyleColor();
    ImGui::Separator();
    // The task scrolls on its own beyond a third of the window, so Check stays in sight.
    const float most = ImGui::GetContentRegionAvail().y / 3;
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0),
                                        ImVec2(FLT_MAX, std::max(most, ImGui::GetFontSize() * 4)));
    ImGui::BeginChild("##task", ImVec2(0, 0), ImGuiChildFlags_AutoResizeY);
    ImGui::TextWrapped("%s", task.task.c_str());
    ImGui::EndChild();
    ImGui::TextDisabled("%s", rulesOf(task).c_str());
    ImGui::PushTextWrapPos(0);
    ImGui::TextDisabled("%s", casesNote(assignment).c_str());
    ImGui::PopTextWrapPos();
}

// One row a case: name, result, the first difference (expected, got), T-states, the reason and the
// warnings the run gave under it; every difference shows when the reason is hovered.
void drawCaseRow(const CaseResult& result) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(result.name.c_str());
    ImGui::TableNextColumn();
    ImGui::TextColored(result.passed() ? PASSED_COLOUR : ERROR_COLOUR, "%s", verdictName(result.verdict));
    const Difference* first = result.differences.empty() ? nullptr : &result.differences.front();
    ImGui::TableNextColumn();
    if (first) ImGui::Text("%s: %s", first->what.c_str(), first->expected.c_str());
    ImGui::TableNextColumn();
    if (first) ImGui::TextUnformatted(first->got.c_str());
    ImGui::TableNextColumn();
    ImGui::Text("%llu", static_cast<unsigned long long>(result.tStates));
    ImGui::TableNextColumn();
    ImGui::TextWrapped("%s", result.reason.c_str());
    if (result.differences.size() > 1 && ImGui::BeginItemTooltip()) {
        for (const Difference& difference : result.differences)
            ImGui::Text("%s: expected %s, got %s", difference.what.c_str(), difference.expected.c_str(),
                        difference.got.c_str());
        ImGui::EndTooltip();
    }
    ImGui::PushStyleColor(ImGuiCol_Text, WARNING_COLOUR);
    for (const std::string& warning : result.warnings)
        ImGui::TextWrapped("%s", warning.c_str());
    ImGui::PopStyleColor();
}

void drawResults(const SubmissionResult& result) {
    const auto passed = std::count_if(result.cases.begin(), result.cases.end(),
                                      [](const CaseResult& one) { return one.passed(); });
    ImGui::TextColored(result.passed() ? PASSED_COLOUR : ERROR_COLOUR,
                       "%d of %zu cases passed (%g of %g points)", static_cast<int>(passed),
                       result.cases.size(), result.score, result.maxScore);
    const ImGuiTableFlags flags =
        ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit;
    if (!ImGui::BeginTable("##checkResults", 6, flags)) return;
    ImGui::TableSetupColumn("Case");
    ImGui::TableSetupColumn("Result");
    ImGui::TableSetupColumn("Expected");
    ImGui::TableSetupColumn("Got");
    ImGui::TableSetupColumn("T-states");
    ImGui::TableSetupColumn("Reason", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableHeadersRow();
    for (const CaseResult& one : result.cases)
        drawCaseRow(one);
    ImGui::EndTable();
}

} // namespace

void drawAssignmentMenuItems(AssignmentCheck& assignment, WindowRequests& window) {
    if (ImGui::MenuItem("Open Assignment...")) window.openAssignmentDialog = true;
    const bool any = assignment.isOpen() || !assignment.openError.empty();
    if (ImGui::MenuItem("Show Assignment", nullptr, assignment.showPanel, any))
        assignment.showPanel = !assignment.showPanel;
}

// On first use it opens left of the code editor, on the editor's row, so the task and the code
// are in sight together; after that the library remembers where the user put it.
void drawAssignmentPanel(AssignmentCheck& assignment, Requests& requests) {
    if (!assignment.showPanel) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float top = display.y * 0.5f + ImGui::GetFrameHeightWithSpacing();
    ImGui::SetNextWindowPos(ImVec2(8, top), ImGuiCond_FirstUseEver);
    const float width = std::min(ImGui::GetFontSize() * 58, display.x * 0.6f);
    ImGui::SetNextWindowSize(ImVec2(width, display.y - top - 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(1.0f);
    ImGui::Begin("Assignment", &assignment.showPanel);
    if (!assignment.openError.empty()) {
        ImGui::PushTextWrapPos(0);
        ImGui::TextColored(ERROR_COLOUR, "Cannot open the assignment: %s", assignment.openError.c_str());
        ImGui::PopTextWrapPos();
    }
    if (assignment.isOpen()) {
        drawTask(assignment);
        if (assignment.isChecking()) {
            if (ImGui::Button("Stop##stopCheck")) requests.stopCheckPressed();
            ImGui::SameLine();
            ImGui::Text("Checking case %zu of %zu...", assignment.checking->casesJudged() + 1,
                        assignment.checking->caseCount());
        } else {
            if (buttonWithTooltip("Check",
                                  "Runs the code editor's program on the visible cases, as the grader will"))
                requests.checkPressed();
        }
        if (assignment.lastResult) drawResults(*assignment.lastResult);
    }
    ImGui::End();
}
