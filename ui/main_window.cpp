#include <imgui.h>

#include "app/gui.h"
#include "ui/panel_style.h"

namespace {

// A greyed "(?)" after the previous item that explains it when hovered.
void helpMarker(const char* text) {
    ImGui::SameLine();
    ImGui::TextDisabled("(?)  ");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

} // namespace

// The main window fills the application window and never moves: File View beside Register View,
// the editor toggle, then Controls beside Memory View.
void Gui::drawMainWindow() {
    const ImVec2 displaySize = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(displaySize, 0);
    // The main window stays behind the floating editor windows even when it is clicked, so they
    // never disappear behind it.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("Kestrin", nullptr, flags);
    const float halfHeight = ImGui::GetContentRegionAvail().y * 0.5f;

    ImGui::Columns(2, "TopCols", true);
    drawFileView(halfHeight);
    ImGui::NextColumn();
    drawRegisterView(halfHeight);
    ImGui::Columns(1, nullptr, true);

    if (ImGui::Button(showCodeEditor ? "Close Code Editor" : "Open Code Editor")) toggleCodeEditor();
    ImGui::SameLine();
    ImGui::Text("Or load a file using the button below");
    ImGui::Separator();

    ImGui::Columns(2, "BottomCols", true);
    drawControls();
    ImGui::NextColumn();
    drawMemoryView();
    ImGui::Columns(1, nullptr, true);
    ImGui::End();

    drawCodeEditor();
    drawAssembledCode();
}

// The program's lines with the one being executed marked and kept in the middle of the list, or
// the "Load File" button while no lines are on show (and after a file failed to load, so that
// another can be chosen).
void Gui::drawFileView(float height) {
    ImGui::BeginChild("FileView", ImVec2(0, height), ImGuiChildFlags_Borders);
    ImGui::Text("File View");
    if (std::optional<std::string> path = fileChoice.take()) chooseFile(std::move(*path));

    const bool showList = fileLoaded || !fileLines.empty();
    const bool showButton = fileLines.empty() || !fileLoadError.empty();
    if (showList) {
        const float buttonRows = showButton ? 2.0f : 1.0f;
        const std::int32_t marked = lineAt(simulator.pc);
        ImGui::BeginChild("FileContentChild",
                          ImVec2(0, height - buttonRows * ImGui::GetFrameHeightWithSpacing()));
        if (!fileLoadError.empty()) ImGui::TextColored(ERROR_COLOUR, "Error: %s", fileLoadError.c_str());
        // Only the visible lines are laid out, plus the marked one so that it can be centred.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(fileLines.size()));
        if (marked != NO_LINE) clipper.IncludeItemByIndex(marked);
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const char* line = fileLines[static_cast<std::size_t>(i)].c_str();
                if (i == marked) {
                    ImGui::SetScrollHereY(0.5f);
                    ImGui::PushStyleColor(ImGuiCol_Text, MARKED_LINE_COLOUR);
                    ImGui::Text("-> %s", line);
                    ImGui::PopStyleColor(1);
                } else {
                    ImGui::Text("   %s", line);
                }
            }
        }
        ImGui::EndChild();
    }
    if (showButton && ImGui::Button("Load File")) fileChoice.ask(window);
    ImGui::EndChild();
}

void Gui::drawRegisterView(float height) {
    ImGui::BeginChild("RegisterView", ImVec2(0, height), ImGuiChildFlags_Borders);
    ImGui::Text("Register View");
    ImGui::Separator();
    if (paused) ImGui::Text("CPU execution is paused!\nPress Play button to un-pause!");
    const bool named = currentLine >= 0 && static_cast<std::size_t>(currentLine) < fileLines.size();
    ImGui::Text("Instruction: %s", named ? fileLines[static_cast<std::size_t>(currentLine)].c_str() : "");
    ImGui::NewLine();
    ImGui::Separator();
    ImGui::NewLine();

    const RegisterFile& registers = simulator.registers();
    ImGui::Text("A:  0x%02X", registers.a);
    ImGui::Text("B:  0x%02X", registers.b);
    ImGui::Text("C:  0x%02X", registers.c);
    ImGui::Text("D:  0x%02X", registers.d);
    ImGui::Text("E:  0x%02X", registers.e);
    ImGui::Text("H:  0x%02X", registers.h);
    ImGui::Text("L:  0x%02X", registers.l);
    ImGui::Text("PC: 0x%04X", registers.pc);
    ImGui::Text("SP: 0x%04X", registers.sp.get());
    ImGui::NewLine();
    ImGui::Separator();
    ImGui::NewLine();
    ImGui::Text("Flags: 0x%02X", registers.flags);
    ImGui::EndChild();
}

void Gui::drawControls() {
    ImGui::BeginChild("ButtonCtrl", ImVec2(0, 0), ImGuiChildFlags_Borders);
    ImGui::Text("Controls");

    if (paused) {
        if (ImGui::Button("Play")) play();
    } else if (ImGui::Button("Pause")) {
        pause();
    }
    helpMarker("Play | Pause");
    if (ImGui::Button(executeAll ? "Executed" : "Execute All")) executeAllPressed();
    helpMarker("Enables the Execution mode -> Lets you Play and Pause.");

    if (ImGui::Button("Step")) stepPressed();
    helpMarker("Increment Line pointer one at-a-time. {not the Program Counter}");
    ImGui::SameLine();
    if (ImGui::Button("Reset")) reset();
    helpMarker("Reset the simulator to initial state. Clears your code and register Values");
    ImGui::SameLine();
    if (ImGui::Button("Reload")) reload();
    helpMarker("Keeps Your Code. Re-Initialize the pointers to origin. Re-initializes the Program Counter.");

    // The memory editor: an address typed or stepped outside 0..FFFF becomes 0 before the byte
    // at it is touched; the byte is written straight into memory, without narration.
    ImGui::Text("Memory Address: ");
    ImGui::SameLine();
    if (ImGui::InputInt("##Memory Location: ", &memoryAddress, 1, 100,
                        ImGuiInputTextFlags_CharsHexadecimal) &&
        (memoryAddress < 0 || static_cast<std::size_t>(memoryAddress) >= memory.size()))
        memoryAddress = 0;
    ImGui::Text("Memory[0x%04X]: ", memoryAddress);
    ImGui::SameLine();
    const std::uint8_t minimum = 0, maximum = 255;
    ImGui::DragScalar("##Memory Input", ImGuiDataType_U8, &memory[static_cast<std::size_t>(memoryAddress)],
                      1.0f, &minimum, &maximum, "%x", 0);
    ImGui::EndChild();
}

// The whole 64 KB as rows of 16 bytes; only the rows in view are laid out.
void Gui::drawMemoryView() {
    constexpr std::size_t ROW_BYTES = 16;
    ImGui::BeginChild("MemoryView", ImVec2(0, 0), ImGuiChildFlags_Borders);
    ImGui::Text("Memory View / RAM View");
    ImGui::Separator();
    const int rows = static_cast<int>((memory.size() + ROW_BYTES - 1) / ROW_BYTES);
    ImGuiListClipper clipper;
    clipper.Begin(rows);
    if (memoryViewListsEveryRow) clipper.IncludeItemsByIndex(0, rows);
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const std::size_t start = static_cast<std::size_t>(row) * ROW_BYTES;
            ImGui::Text("%04X: ", static_cast<unsigned>(start & 0xFFFF));
            for (std::size_t i = 0; i < ROW_BYTES && start + i < memory.size(); ++i) {
                ImGui::SameLine();
                ImGui::Text("%02X", memory[start + i]);
            }
        }
    }
    ImGui::EndChild();
}
