// The File View: the program in memory, line by line, the line being executed and the breakpoints.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/panel_style.h"
#include "ui/panels.h"

namespace {

const char* sourceName(const ProgramSource& source) {
    switch (source.kind) {
    case ProgramSource::Kind::FILE: return source.path.c_str();
    case ProgramSource::Kind::EDITOR: return "code editor";
    case ProgramSource::Kind::NONE: break;
    }
    return "no program loaded";
}

// Whether the last item and a line above and below it are inside the list's view, or the list
// cannot scroll further that way: the marked line moving within the view leaves the list where
// it is (a scroll would take another frame to show).
bool inViewWithMargin() {
    const float margin = ImGui::GetTextLineHeightWithSpacing();
    const float top = ImGui::GetWindowPos().y, bottom = top + ImGui::GetWindowHeight();
    const bool aboveView = ImGui::GetItemRectMin().y - margin < top && ImGui::GetScrollY() > 0;
    const bool belowView =
        ImGui::GetItemRectMax().y + margin > bottom && ImGui::GetScrollY() < ImGui::GetScrollMaxY();
    return !aboveView && !belowView;
}

// Whether the keyboard focus went to another panel. A menu or popup opened over the File View
// (Run > Toggle Breakpoint, the line's context menu) leaves the focused line the target.
bool focusElsewhere() {
    const ImGuiContext& g = *GImGui;
    if (g.NavWindow == nullptr) return true;
    if ((g.NavWindow->Flags & ImGuiWindowFlags_Popup) || g.NavLayer != ImGuiNavLayer_Main) return false;
    return std::string_view(g.NavWindow->Name).find("/FileContentChild") == std::string_view::npos;
}

// What the run left on each line: how often it ran and its T-states (shown as a count at the right
// and a shade as deep as its share of the hottest line's), and the warnings given there.
struct LineMarks {
    // By line number, only the lines that ran or were warned about: a file of millions of blank
    // lines costs nothing here.
    std::unordered_map<int, const LineProfile*> profile;
    std::unordered_map<int, const TeachWarning*> warning; // the first given there
    std::uint64_t hottest = 0;

    explicit LineMarks(const RunInspector& inspector) {
        for (const LineProfile& row : inspector.profile.perLine()) {
            if (row.times == 0) continue;
            profile[static_cast<int>(row.line)] = &row;
            hottest = std::max(hottest, row.tStates);
        }
        for (const TeachWarning& given : inspector.teacher.warnings())
            warning.emplace(static_cast<int>(given.line), &given);
    }
};

// The row just drawn: its heat shade behind it, its count at its right end, and a warning's mark.
void drawLineMarks(const LineMarks& marks, const ListedLine& line) {
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    if (const auto ran = marks.profile.find(line.number); ran != marks.profile.end()) {
        const LineProfile* row = ran->second;
        const float share =
            static_cast<float>(row->tStates) / static_cast<float>(std::max<std::uint64_t>(1, marks.hottest));
        draw.AddRectFilled(min, max, ImGui::GetColorU32(ImVec4(0.9f, 0.3f, 0.1f, 0.08f + 0.32f * share)));
        char count[24];
        std::snprintf(count, sizeof count, "%llux", static_cast<unsigned long long>(row->times));
        const float width = ImGui::CalcTextSize(count).x;
        draw.AddText(ImVec2(max.x - width - 4, min.y), ImGui::GetColorU32(ImGuiCol_TextDisabled), count);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Ran %llu times, %llu T-states", static_cast<unsigned long long>(row->times),
                              static_cast<unsigned long long>(row->tStates));
    }
    if (const auto warned = marks.warning.find(line.number); warned != marks.warning.end()) {
        const TeachWarning* warning = warned->second;
        const float size = ImGui::GetTextLineHeight();
        const ImVec2 top(min.x + size * 0.5f, min.y + size * 0.1f);
        draw.AddTriangleFilled(top, ImVec2(min.x + size * 0.1f, min.y + size * 0.9f),
                               ImVec2(min.x + size * 0.9f, min.y + size * 0.9f),
                               ImGui::GetColorU32(WARNING_COLOUR));
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s\n(Help > Warnings says more)", warning->report().c_str());
    }
}

// The gutter cell "##break<N>" toggles the line's breakpoint; the line's context menu runs to it.
void drawFileLine(ProgramView& view, const LoadedProgram& loaded, Requests& requests, const ListedLine& line,
                  int index, bool current, bool follow, const LineMarks& marks) {
    const float cell = ImGui::GetTextLineHeight();
    // The lines of an included file or an expansion share the number of the line that brought them.
    const std::string number =
        std::to_string(line.number) + (line.origin.empty() ? "" : "." + std::to_string(index));
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    if (ImGui::InvisibleButton(("##break" + number).c_str(), ImVec2(cell, cell)))
        view.toggleBreakpoint(loaded.fileLines, line.number);
    const ImVec2 centre(corner.x + cell * 0.5f, corner.y + cell * 0.5f);
    if (view.hasBreakpoint(line.number))
        ImGui::GetWindowDrawList()->AddCircleFilled(centre, cell * 0.35f,
                                                    ImGui::GetColorU32(BREAKPOINT_COLOUR));
    else if (ImGui::IsItemHovered() && line.address)
        ImGui::GetWindowDrawList()->AddCircle(centre, cell * 0.35f, ImGui::GetColorU32(BREAKPOINT_COLOUR));
    if (line.address) ImGui::SetItemTooltip("Breakpoint on line %d (F9 on the line)", line.number);
    ImGui::SameLine();

    char address[8] = "    ";
    if (line.address) std::snprintf(address, sizeof address, "%04X", *line.address);
    char text[48];
    std::snprintf(text, sizeof text, "%s %4d  %s  ", current ? "->" : "  ", line.number, address);
    // A line of an included file or of a macro's expansion says so before its text.
    const std::string origin = line.origin.empty() ? "" : line.origin + "  ";
    const std::string label = text + origin + line.text + "##line" + number;
    if (current) ImGui::PushStyleColor(ImGuiCol_Text, MARKED_LINE_COLOUR);
    ImGui::PushStyleColor(ImGuiCol_Header, CURRENT_BAR_COLOUR);
    ImGui::Selectable(label.c_str(), current);
    ImGui::PopStyleColor(current ? 2 : 1);
    drawLineMarks(marks, line);
    if (ImGui::IsItemFocused()) view.focusedLine = line.number;
    if (current && follow && !inViewWithMargin()) ImGui::SetScrollHereY(0.5f);
    if (line.address && ImGui::BeginPopupContextItem()) {
        if (ImGui::MenuItem("Run to here", "Ctrl+F10")) requests.runToLine(line.number);
        if (ImGui::MenuItem(view.hasBreakpoint(line.number) ? "Remove breakpoint" : "Set breakpoint", "F9"))
            view.toggleBreakpoint(loaded.fileLines, line.number);
        ImGui::EndPopup();
    }
}

// Each line shows a breakpoint cell, its number, the address of its first byte, and its text;
// the line of the current instruction is marked with an arrow and a bar. The list scrolls freely
// and follows the marked line only when it moves out of view, centring it then. Only the visible
// lines are laid out.
void drawFileList(ProgramView& view, const LoadedProgram& loaded, const RunInspector& inspector,
                  Requests& requests, float height) {
    ImGui::BeginChild("FileContentChild", ImVec2(0, height));
    const LineMarks marks(inspector);
    const bool follow =
        std::exchange(view.followCurrentLine, false) && loaded.currentLine != LoadedProgram::NO_LINE;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(loaded.fileLines.size()));
    if (follow) clipper.IncludeItemByIndex(loaded.currentLine);
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            drawFileLine(view, loaded, requests, loaded.fileLines[static_cast<std::size_t>(i)], i,
                         i == loaded.currentLine, follow, marks);
    ImGui::EndChild();
}

// The loaded program's warnings under its lines: at most four rows high, scrolling when there
// are more.
float warningsHeight(const LoadedProgram& view) {
    if (view.warnings.empty()) return 0.0f;
    const float rows = static_cast<float>(std::min<std::size_t>(view.warnings.size(), 4));
    return rows * ImGui::GetTextLineHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y * 2 + 2;
}

void drawWarnings(const LoadedProgram& view) {
    ImGui::Separator();
    ImGui::BeginChild("FileWarnings", ImVec2(0, 0));
    for (const SourceError& warning : view.warnings)
        ImGui::TextColored(WARNING_COLOUR, "line %d: warning: %s", warning.lineNumber,
                           warning.message.c_str());
    ImGui::EndChild();
}

// Why the last Load File or Reload failed. The error list takes at most 40% of the view and
// scrolls. With a program still loaded, the failure stands above its listing until dismissed;
// with none, the failed program's lines follow, every failing line in red, and clicking an error
// selects its line there and scrolls to it.
void drawLoadError(ProgramView& view, const LoadedProgram& loaded, Requests& requests) {
    const LoadFailure& failure = *loaded.fileLoadError;
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0),
                                        ImVec2(FLT_MAX, ImGui::GetContentRegionAvail().y * 0.4f));
    ImGui::BeginChild("FileLoadErrors", ImVec2(0, 0), ImGuiChildFlags_AutoResizeY);
    ImGui::PushTextWrapPos(0.0f);
    bool dismissed = false;
    if (loaded.fileLoaded) {
        dismissed = ImGui::SmallButton("Dismiss");
        ImGui::SetItemTooltip("Puts the error away; Reload then reloads the program below");
        ImGui::SameLine();
        ImGui::TextColored(ERROR_COLOUR, "Not loaded: %s. The program below is still loaded.",
                           sourceName(loaded.failedSource));
    }
    const FailureAction action = drawLoadFailure(failure, view.selectedErrorLine, "Load in extended syntax");
    if (action.clickedLine > 0) {
        view.selectedErrorLine = action.clickedLine;
        view.followErrorLine = true;
    }
    if (action.loadExtended) {
        requests.loadInExtendedSyntax(false);
        settingsChanged();
    }
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
    if (dismissed) requests.dismissLoadFailure();
}

void drawFailedProgram(ProgramView& view, const LoadFailure& failure) {
    if (failure.lines.empty()) return;
    ImGui::Separator();
    ImGui::BeginChild("FailedProgramChild", ImVec2(0, 0));
    const bool follow = std::exchange(view.followErrorLine, false);
    for (std::size_t i = 0; i < failure.lines.size(); ++i) {
        const ListedLine& line = failure.lines[i];
        const bool failing = failure.isFailingLine(line.number);
        const bool selected = failing && line.number == view.selectedErrorLine;
        const std::string origin = line.origin.empty() ? "" : line.origin + "  ";
        const std::string id =
            std::to_string(line.number) + (line.origin.empty() ? "" : "." + std::to_string(i));
        const std::string label = std::string(failing ? "!! " : "   ") + std::to_string(line.number) + "  " +
                                  origin + line.text + "##failed" + id;
        if (failing) ImGui::PushStyleColor(ImGuiCol_Text, ERROR_COLOUR);
        if (ImGui::Selectable(label.c_str(), selected) && failing) view.selectedErrorLine = line.number;
        if (failing) ImGui::PopStyleColor();
        if (selected && follow) ImGui::SetScrollHereY(0.5f);
    }
    ImGui::EndChild();
}

} // namespace

// The program in memory, line by line, with "Load File" always at hand in the header row.
void drawFileView(ProgramView& view, const LoopReport& report, Requests& requests, WindowRequests& window,
                  float height) {
    const LoadedProgram& loaded = report.program;
    if (focusElsewhere()) view.focusedLine.reset();
    ImGui::BeginChild("FileView", ImVec2(0, height), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened);
    ImGui::Text("File View");
    ImGui::SameLine();
    if (ImGui::Button("Load File")) window.openFileDialog = true;
    ImGui::SetItemTooltip(
        "Loads a program from a file (Ctrl+O): assembly source, Intel HEX or a binary image");
    ImGui::SameLine();
    ImGui::BeginDisabled(!loaded.fileLoaded);
    if (ImGui::Button("Save as HEX...")) window.saveHexDialog = true;
    ImGui::EndDisabled();
    ImGui::SetItemTooltip(
        "Writes the program in memory as an Intel HEX file, for EPROM programmers and lab kits");
    ImGui::SameLine();
    // A long path gives way at its start, so the file's name stays in view.
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    textKeepingEnd(sourceName(loaded.source));
    ImGui::PopStyleColor();
    if (!report.hexSave.message.empty())
        ImGui::TextColored(report.hexSave.failed ? ERROR_COLOUR
                                                 : ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled),
                           "%s", report.hexSave.message.c_str());
    if (loaded.fileLoadError) drawLoadError(view, loaded, requests);
    if (loaded.fileLoadError && !loaded.fileLoaded)
        drawFailedProgram(view, *loaded.fileLoadError);
    else if (loaded.fileLoaded) {
        drawFileList(view, loaded, report.inspector, requests, -warningsHeight(loaded));
        if (!loaded.warnings.empty()) drawWarnings(loaded);
    } else
        ImGui::TextDisabled("Assemble code in the editor, or press Load File.");
    ImGui::EndChild();
}
