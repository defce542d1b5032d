// The window's commands and their keys, in one table that both the keyboard and the menu bar
// read: a menu always names the key that does the same, wherever the keyboard focus is.
#include <string_view>

#include <imgui.h>

#include "ui/panels.h"

namespace {

enum class Command {
    LOAD_FILE,
    SAVE,
    SAVE_AS,
    RELOAD,
    PLAY_PAUSE,
    STEP,
    STEP_BACK,
    STEP_OVER,
    STEP_OUT,
    TOGGLE_BREAKPOINT,
    RUN_TO_LINE,
    ZOOM_IN,
    ZOOM_OUT,
    ZOOM_RESET,
    REFERENCE,
};

struct CommandKey {
    Command command;
    const char* menu;
    const char* name;
    const char* keys;
    // The chord that runs it; 0 for the zoom keys, which are read more loosely (zoomKeyPressed).
    ImGuiKeyChord chord;
};

constexpr CommandKey COMMANDS[] = {
    {Command::LOAD_FILE, "File", "Load File...", "Ctrl+O", ImGuiMod_Ctrl | ImGuiKey_O},
    {Command::SAVE, "File", "Save", "Ctrl+S", ImGuiMod_Ctrl | ImGuiKey_S},
    {Command::SAVE_AS, "File", "Save As...", "Ctrl+Shift+S", ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S},
    {Command::RELOAD, "File", "Reload", "Ctrl+R", ImGuiMod_Ctrl | ImGuiKey_R},
    {Command::PLAY_PAUSE, "Run", "Play / Pause", "F5", ImGuiKey_F5},
    {Command::STEP, "Run", "Step", "F10", ImGuiKey_F10},
    {Command::STEP_BACK, "Run", "Step Back", "Shift+F10", ImGuiMod_Shift | ImGuiKey_F10},
    {Command::STEP_OVER, "Run", "Step Over", "F8", ImGuiKey_F8},
    {Command::STEP_OUT, "Run", "Step Out", "Shift+F8", ImGuiMod_Shift | ImGuiKey_F8},
    {Command::TOGGLE_BREAKPOINT, "Run", "Toggle Breakpoint", "F9", ImGuiKey_F9},
    {Command::RUN_TO_LINE, "Run", "Run to Line", "Ctrl+F10", ImGuiMod_Ctrl | ImGuiKey_F10},
    {Command::ZOOM_IN, "View", "Zoom In", "Ctrl++", 0},
    {Command::ZOOM_OUT, "View", "Zoom Out", "Ctrl+-", 0},
    {Command::ZOOM_RESET, "View", "Reset Zoom", "Ctrl+0", 0},
    {Command::REFERENCE, "Help", "Instruction Reference", "F1", ImGuiKey_F1},
};

// Ctrl + and Ctrl - whether or not Shift is needed for "+" on the keyboard, and on the keypad.
bool zoomKeyPressed(Command command) {
    if (!ImGui::GetIO().KeyCtrl) return false;
    const auto pressed = [](ImGuiKey main, ImGuiKey keypad) {
        return ImGui::IsKeyPressed(main, false) || ImGui::IsKeyPressed(keypad, false);
    };
    switch (command) {
    case Command::ZOOM_IN: return pressed(ImGuiKey_Equal, ImGuiKey_KeypadAdd);
    case Command::ZOOM_OUT: return pressed(ImGuiKey_Minus, ImGuiKey_KeypadSubtract);
    default: return pressed(ImGuiKey_0, ImGuiKey_Keypad0);
    }
}

// The File View line that F9 and Ctrl+F10 act on: the one with the keyboard focus, else (F9 only)
// the line of the current instruction.
int targetLine(const GuiState& gui, bool focusedOnly) {
    if (gui.program.focusedLine) return *gui.program.focusedLine;
    const LoadedProgram& program = gui.report.program;
    if (focusedOnly || program.currentLine == LoadedProgram::NO_LINE) return 0;
    return program.fileLines[static_cast<std::size_t>(program.currentLine)].number;
}

bool available(Command command, const GuiState& gui, const kestrin& machine) {
    const LoadedProgram& program = gui.report.program;
    const bool canRun = program.fileLoaded && !machine.isHalted();
    switch (command) {
    case Command::RELOAD: return !program.reloadSource().isNone();
    case Command::PLAY_PAUSE:
    case Command::STEP:
    case Command::STEP_OVER:
    case Command::STEP_OUT: return canRun;
    case Command::TOGGLE_BREAKPOINT: return program.fileLoaded && targetLine(gui, false) > 0;
    case Command::RUN_TO_LINE: return program.fileLoaded && targetLine(gui, true) > 0;
    default: return true;
    }
}

void run(Command command, GuiState& gui) {
    Requests& requests = gui.requests;
    WindowRequests& window = gui.windowRequests;
    switch (command) {
    case Command::LOAD_FILE: window.openFileDialog = true; break;
    case Command::SAVE: window.saveFileDialog = true; break;
    case Command::SAVE_AS: window.saveAsDialog = true; break;
    case Command::RELOAD: requests.reload(); break;
    case Command::PLAY_PAUSE: gui.report.runState.paused ? requests.play() : requests.pause(); break;
    case Command::STEP: requests.stepPressed(); break;
    case Command::STEP_BACK: requests.stepBackPressed(); break;
    case Command::STEP_OVER: requests.stepOverPressed(); break;
    case Command::STEP_OUT: requests.stepOutPressed(); break;
    case Command::TOGGLE_BREAKPOINT:
        gui.program.toggleBreakpoint(gui.report.program.fileLines, targetLine(gui, false));
        break;
    case Command::RUN_TO_LINE: requests.runToLine(targetLine(gui, true)); break;
    case Command::ZOOM_IN: window.zoom = 1.25f; break;
    case Command::ZOOM_OUT: window.zoom = 0.8f; break;
    case Command::ZOOM_RESET: window.zoom = 0.0f; break;
    case Command::REFERENCE: openReferenceAtCursor(gui.help); break;
    }
}

void commandItems(const char* menu, GuiState& gui, const kestrin& machine) {
    for (const CommandKey& key : COMMANDS)
        if (std::string_view(key.menu) == menu &&
            ImGui::MenuItem(key.name, key.keys, false, available(key.command, gui, machine)))
            run(key.command, gui);
}

} // namespace

void handleShortcuts(GuiState& gui, const kestrin& machine) {
    for (const CommandKey& key : COMMANDS) {
        const bool pressed = key.chord ? ImGui::IsKeyChordPressed(key.chord) : zoomKeyPressed(key.command);
        if (pressed && available(key.command, gui, machine)) run(key.command, gui);
    }
}

void drawMenuBar(GuiState& gui, const kestrin& machine) {
    if (!ImGui::BeginMenuBar()) return;
    if (ImGui::BeginMenu("File")) {
        commandItems("File", gui, machine);
        drawExamplesMenu(gui);
        ImGui::Separator();
        if (ImGui::MenuItem("Load Memory...")) gui.windowRequests.loadMemoryDialog = true;
        if (ImGui::MenuItem("Save Memory...")) gui.windowRequests.saveMemoryDialog = true;
        ImGui::Separator();
        if (ImGui::MenuItem("Share Link")) gui.windowRequests.shareLink = true;
        drawAssignmentMenuItems(gui.assignment, gui.windowRequests);
        const bool loaded = gui.report.program.fileLoaded;
        if (ImGui::MenuItem("Export Trace...", nullptr, false, gui.report.inspector.trace.size() > 0))
            gui.windowRequests.exportTraceDialog = true;
        if (ImGui::MenuItem("Lab Record...", nullptr, false, loaded)) gui.debug.showRecord = true;
        ImGui::EndMenu();
    }
    for (const char* menu : {"Run", "View", "Help"})
        if (ImGui::BeginMenu(menu)) {
            commandItems(menu, gui, machine);
            if (std::string_view(menu) == "Help" && ImGui::MenuItem("Warnings..."))
                gui.debug.showWarnings = true;
            ImGui::EndMenu();
        }
    ImGui::EndMenuBar();
}
