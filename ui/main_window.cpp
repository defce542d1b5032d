#include <algorithm>
#include <cfloat>
#include <string>

#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/panel_style.h"
#include "ui/panels.h"

// The main window and the pieces the panels share.

void settingsChanged() {
    ImGui::MarkIniSettingsDirty();
}

void helpMarker(const char* text) {
    ImGui::SameLine();
    ImGui::TextDisabled("(?)  ");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

void textOnBar(const char* text, const ImVec4& bar) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const ImVec2 end(start.x + ImGui::GetContentRegionAvail().x,
                     start.y + ImGui::GetTextLineHeightWithSpacing());
    ImGui::GetWindowDrawList()->AddRectFilled(start, end, ImGui::GetColorU32(bar));
    ImGui::TextUnformatted(text);
}

// Why a load failed: the message, the line it failed in (number and text) and what may help.
// A program with more than one error lists them all under it, one row each: the line number in
// the program, the message, then the hint. Clicking a row asks for its line.
FailureAction drawLoadFailure(const LoadFailure& failure, int selectedLine, const char* extendedLabel) {
    FailureAction action;
    if (failure.cancelled) {
        ImGui::TextUnformatted(failure.message.c_str());
        return action;
    }
    if (failure.lineNumber > 0)
        ImGui::TextColored(ERROR_COLOUR, "Assembler Error in line %d: %s", failure.lineNumber,
                           failure.message.c_str());
    else
        ImGui::TextColored(ERROR_COLOUR, "Assembler Error: %s", failure.message.c_str());
    if (!failure.lineText.empty()) ImGui::TextColored(ERROR_COLOUR, "    %s", failure.lineText.c_str());
    if (!failure.hint.empty()) ImGui::TextColored(ERROR_COLOUR, "hint: %s", failure.hint.c_str());
    if (failure.assemblesInExtendedSyntax) {
        ImGui::TextColored(WARNING_COLOUR, "It assembles in the extended syntax.");
        ImGui::SameLine();
        action.loadExtended = ImGui::Button(extendedLabel);
        ImGui::SetItemTooltip(
            "Ticks \"Extended syntax\" under the code editor and loads the program that way");
    }
    if (failure.errors.size() < 2) return action;
    ImGui::TextColored(ERROR_COLOUR, "%zu errors (click one to show its line):", failure.errors.size());
    for (std::size_t i = 0; i < failure.errors.size(); ++i) {
        const SourceError& error = failure.errors[i];
        const std::string row = "line " + std::to_string(error.lineNumber) + ": " + error.message +
                                "##error" + std::to_string(i + 1);
        // The selected row keeps the usual text colour: red on the selection bar is hard to read.
        const bool selected = error.lineNumber > 0 && error.lineNumber == selectedLine;
        if (!selected) ImGui::PushStyleColor(ImGuiCol_Text, ERROR_COLOUR);
        if (ImGui::Selectable(row.c_str(), selected)) action.clickedLine = error.lineNumber;
        if (!selected) ImGui::PopStyleColor();
        if (!error.hint.empty()) {
            ImGui::Indent();
            ImGui::TextDisabled("hint: %s", error.hint.c_str());
            ImGui::Unindent();
        }
    }
    return action;
}

namespace {

// Each notice on its own line, in the warning colour, with a button that puts it away.
void drawWindowNotices(std::vector<std::string>& notices) {
    for (std::size_t i = 0; i < notices.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const bool dismissed = ImGui::SmallButton("OK##notice");
        ImGui::PopID();
        ImGui::SameLine();
        ImGui::TextColored(WARNING_COLOUR, "%s", notices[i].c_str());
        if (dismissed) notices.erase(notices.begin() + static_cast<std::ptrdiff_t>(i--));
    }
}

// A tab whose panel is drawn while it is the tab shown.
template <typename DrawPanel>
void panelTab(const char* name, DrawPanel drawPanel, ImGuiTabItemFlags flags = 0) {
    if (!ImGui::BeginTabItem(name, nullptr, flags)) return;
    drawPanel();
    ImGui::EndTabItem();
}

// The tabs under the Controls (on a narrow screen, beside the other panels' tabs): the Console,
// the Lab, the debugger's Watch, Trace and Profile, and the trainer Kit.
void drawBenchTabs(GuiState& gui, const kestrin& machine) {
    const LoopReport& report = gui.report;
    panelTab("Console", [&] { drawConsole(gui.console, machine, gui.requests); });
    panelTab("Lab", [&] { drawLabPanel(gui.lab, machine, gui.requests); });
    panelTab("Devices", [&] { drawLabDevices(gui.lab, report.lab, machine, gui.requests); });
    panelTab("Serial", [&] { drawSerialPanel(gui.lab, report.lab, gui.requests); });
    panelTab("Watch", [&] { drawWatchPanel(gui.debug, report, gui.requests); });
    panelTab("Trace", [&] { drawTracePanel(gui.debug, report, gui.windowRequests); });
    panelTab("Profile", [&] { drawProfilePanel(gui.debug, report.inspector); });
    const bool kitToFront = std::exchange(gui.kit.bringToFront, false);
    panelTab(
        "Kit", [&] { drawKitPanel(gui.kit, report.kit, gui.requests); },
        kitToFront ? ImGuiTabItemFlags_SetSelected : 0);
}

void drawWidePanels(GuiState& gui, const kestrin& machine) {
    const LoopReport& report = gui.report;
    const float halfHeight = ImGui::GetContentRegionAvail().y * 0.5f;

    ImGui::Columns(2, "TopCols", true);
    drawFileView(gui.program, report, gui.requests, gui.windowRequests, halfHeight);
    ImGui::NextColumn();
    drawRegisterView(gui.registerView, report, machine, gui.requests, halfHeight);
    ImGui::Columns(1, nullptr, true);

    if (ImGui::Button(gui.editor.showCodeEditor ? "Close Code Editor" : "Open Code Editor"))
        gui.editor.toggle(report.assembly);
    ImGui::SameLine();
    ImGui::TextDisabled("Or load a file with Load File in the File View");
    drawWindowNotices(gui.windowNotices);
    ImGui::Separator();

    ImGui::Columns(2, "BottomCols", true);
    // The Controls take the height they need up to half the row, and scroll beyond it (large
    // fonts on a small screen), so that the Console under them always keeps room.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0),
                                        ImVec2(FLT_MAX, ImGui::GetContentRegionAvail().y * 0.5f));
    ImGui::BeginChild("ButtonCtrl", ImVec2(0, 0),
                      ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
    drawControls(gui.controls, report, machine, gui.requests);
    drawMemoryEditor(gui.memoryPanel, machine.memory(), gui.requests);
    ImGui::EndChild();
    // The Console, the Lab, the debugger's tabs and the Kit share the place under the Controls.
    if (ImGui::BeginTabBar("ConsoleTabs")) {
        drawBenchTabs(gui, machine);
        ImGui::EndTabBar();
    }
    ImGui::NextColumn();
    drawMemoryView(gui.memoryPanel, report.memoryFile, machine, report.inspector.watchlist, gui.requests,
                   gui.windowRequests);
    ImGui::Columns(1, nullptr, true);
}

// Below this width (a phone, a tablet standing up) the panels do not fit side by side: each gets
// a tab of its own and the whole height under the tab bar.
constexpr float NARROW_WIDTH = 900;

// On a narrow screen the code editor is a tab, not a window over the others. Opening or closing
// it (the button, its key, a shared program) brings up the Editor tab or the Program tab;
// choosing a tab by hand opens or closes the editor.
struct EditorTab {
    ImGuiID shownLastFrame; // where the window keeps whether the editor was open a frame ago
    bool opened, closed;
};

EditorTab followEditor(const CodeEditor& editor) {
    const ImGuiID shownLastFrame = ImGui::GetID("##editorTabShown");
    const bool wasShown = ImGui::GetStateStorage()->GetBool(shownLastFrame);
    const EditorTab tab{shownLastFrame, editor.showCodeEditor && !wasShown,
                        !editor.showCodeEditor && wasShown};
    ImGui::GetStateStorage()->SetBool(shownLastFrame, editor.showCodeEditor);
    // Chosen before the tab bar lays out its tabs, so that the tab shows in this very frame.
    if (tab.opened || tab.closed)
        ImGui::GetCurrentTabBar()->NextSelectedTabId = ImGui::GetID(tab.opened ? "Editor" : "Program");
    return tab;
}

void drawEditorTab(GuiState& gui, const EditorTab& tab) {
    CodeEditor& editor = gui.editor;
    const bool selected = ImGui::BeginTabItem("Editor");
    if (selected != editor.showCodeEditor && !tab.opened && !tab.closed) {
        editor.toggle(gui.report.assembly);
        ImGui::GetStateStorage()->SetBool(tab.shownLastFrame, editor.showCodeEditor);
    }
    if (!selected) return;
    const ImVec2 room = ImGui::GetContentRegionAvail();
    // The text field takes the tab's width and half its height, so the buttons and messages
    // under it stay in sight above a touch screen's keyboard.
    drawCodeEditorContents(editor, gui.report, gui.requests, gui.windowRequests,
                           room.x - ImGui::GetFontSize() * 4,
                           std::max(ImGui::GetFontSize() * 6, room.y * 0.45f));
    ImGui::EndTabItem();
}

void drawNarrowPanels(GuiState& gui, const kestrin& machine) {
    const LoopReport& report = gui.report;
    if (ImGui::Button(gui.editor.showCodeEditor ? "Close Code Editor" : "Open Code Editor"))
        gui.editor.toggle(report.assembly);
    drawWindowNotices(gui.windowNotices);
    if (!ImGui::BeginTabBar("NarrowTabs", ImGuiTabBarFlags_FittingPolicyScroll)) return;
    const EditorTab editorTab = followEditor(gui.editor);
    const auto height = [] { return ImGui::GetContentRegionAvail().y; };
    if (ImGui::BeginTabItem("Program")) {
        ImGui::BeginChild("NarrowControls", ImVec2(0, 0),
                          ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
        drawControls(gui.controls, report, machine, gui.requests);
        ImGui::EndChild();
        drawFileView(gui.program, report, gui.requests, gui.windowRequests, height());
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Registers")) {
        drawRegisterView(gui.registerView, report, machine, gui.requests, height());
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Memory")) {
        drawMemoryEditor(gui.memoryPanel, machine.memory(), gui.requests);
        drawMemoryView(gui.memoryPanel, report.memoryFile, machine, report.inspector.watchlist, gui.requests,
                       gui.windowRequests);
        ImGui::EndTabItem();
    }
    drawEditorTab(gui, editorTab);
    drawBenchTabs(gui, machine);
    ImGui::EndTabBar();
}

} // namespace

// The main window fills the application window, whatever its size: File View beside Register
// View, the editor toggle, then Controls over the Console beside the Memory View (on a narrow
// screen, each in a tab of its own). Floating windows open over the right half, so the Controls
// stay in sight.
void drawMainWindow(GuiState& gui, const kestrin& machine) {
    gui.answerReport();
    handleShortcuts(gui, machine);
    const ImVec2 displaySize = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(displaySize, 0);
    // The main window stays behind the floating editor windows even when it is clicked, so they
    // never disappear behind it.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_MenuBar;
    ImGui::Begin("Kestrin", nullptr, flags);
    const LoopReport& report = gui.report;
    drawMenuBar(gui, machine);
    const bool narrow = displaySize.x < NARROW_WIDTH;
    if (narrow)
        drawNarrowPanels(gui, machine);
    else
        drawWidePanels(gui, machine);
    ImGui::End();

    if (!narrow) drawCodeEditor(gui.editor, report, gui.requests, gui.windowRequests);
    drawAssembledCode(gui.editor, report.assembly);
    drawAssignmentPanel(gui.assignment, gui.requests);
    drawInstructionReference(gui.help, machine.rules());
    drawWarningsHelp(gui.debug, report.inspector.teacher, gui.requests);
    drawLabRecordWindow(gui.debug, gui.windowRequests);
    drawLabBoardsWindow(gui.lab, report.lab, machine, gui.requests);
}
