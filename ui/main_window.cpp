#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include <imgui.h>

#include "app/gui.h"
#include "app/main_loop.h"
#include "ui/panel_style.h"

namespace {

// A greyed "(?)" after the previous item that explains it when hovered.
void helpMarker(const char* text) {
    ImGui::SameLine();
    ImGui::TextDisabled("(?)  ");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

const char* sourceName(const ProgramSource& source) {
    switch (source.kind) {
    case ProgramSource::Kind::FILE: return source.path.c_str();
    case ProgramSource::Kind::EDITOR: return "code editor";
    case ProgramSource::Kind::NONE: break;
    }
    return "no program loaded";
}

} // namespace

// Why a load failed: the message, the line it failed in (number and text) and what may help.
void drawLoadFailure(const LoadFailure& failure) {
    if (failure.lineNumber > 0)
        ImGui::TextColored(ERROR_COLOUR, "Assembler Error in line %d: %s", failure.lineNumber,
                           failure.message.c_str());
    else
        ImGui::TextColored(ERROR_COLOUR, "Assembler Error: %s", failure.message.c_str());
    if (!failure.lineText.empty()) ImGui::TextColored(ERROR_COLOUR, "    %s", failure.lineText.c_str());
    if (!failure.hint.empty()) ImGui::TextColored(ERROR_COLOUR, "hint: %s", failure.hint.c_str());
}

// The main window fills the application window, whatever its size: File View beside Register
// View, the editor toggle, then Controls beside Memory View.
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
    ImGui::Text("Or load a file with Load File in the File View");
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

// The program in memory, line by line, with "Load File" always at hand in the header row.
void Gui::drawFileView(float height) {
    ImGui::BeginChild("FileView", ImVec2(0, height), ImGuiChildFlags_Borders);
    ImGui::Text("File View");
    ImGui::SameLine();
    if (ImGui::Button("Load File")) fileChoice.ask(window);
    ImGui::SameLine();
    ImGui::TextDisabled("%s", sourceName(source));
    if (fileLoadError) {
        ImGui::PushTextWrapPos(0.0f);
        drawLoadFailure(*fileLoadError);
        ImGui::PopTextWrapPos();
    }
    if (fileLoaded)
        drawFileList();
    else
        ImGui::TextDisabled("Assemble code in the editor, or press Load File.");
    ImGui::EndChild();
}

// Each line shows its number, the address of its first byte, and its text; the line of the
// current instruction is marked. The list scrolls freely and follows the marked line only when
// it moves. Only the visible lines are laid out.
void Gui::drawFileList() {
    ImGui::BeginChild("FileContentChild", ImVec2(0, 0));
    const bool follow = std::exchange(followCurrentLine, false) && currentLine != NO_LINE;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(fileLines.size()));
    if (follow) clipper.IncludeItemByIndex(currentLine);
    char address[8];
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const ListedLine& line = fileLines[static_cast<std::size_t>(i)];
            if (line.address)
                std::snprintf(address, sizeof address, "%04X", *line.address);
            else
                std::snprintf(address, sizeof address, "    ");
            if (i != currentLine) {
                ImGui::Text("   %4d  %s  %s", line.number, address, line.text.c_str());
                continue;
            }
            if (follow) ImGui::SetScrollHereY(0.5f);
            ImGui::PushStyleColor(ImGuiCol_Text, MARKED_LINE_COLOUR);
            ImGui::Text("-> %4d  %s  %s", line.number, address, line.text.c_str());
            ImGui::PopStyleColor(1);
        }
    }
    ImGui::EndChild();
}

void Gui::drawRegisterView(float height) {
    ImGui::BeginChild("RegisterView", ImVec2(0, height), ImGuiChildFlags_Borders);
    ImGui::Text("Register View");
    ImGui::Separator();
    if (fileLoaded && simulator.isHalted())
        ImGui::Text("Halted at %04X (HLT)", markedAddress(simulator));
    else if (paused)
        ImGui::Text("CPU execution is paused!\nPress Play button to un-pause!");
    // The instruction as written, without the indentation a source file gives it.
    const bool named = currentLine >= 0 && static_cast<std::size_t>(currentLine) < fileLines.size();
    const std::string& line = named ? fileLines[static_cast<std::size_t>(currentLine)].text : "";
    const std::size_t indent = std::min(line.find_first_not_of(" \t"), line.size());
    ImGui::Text("Instruction: %s", line.c_str() + indent);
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
    drawCpuRulesChoice();
    ImGui::EndChild();
}

// The flag rules the machine follows: this machine's own, or the Intel 8085 data sheet's (its flags
// byte layout, rotations and flags of INR, DCR, INX, DCX and the carries). Kept between runs.
// Scripts choose with `click ##rules-kestrin` or `click ##rules-intel` ("Kestrin" also names the
// main window).
void Gui::drawCpuRulesChoice() {
    ImGui::Text("CPU rules:");
    ImGui::SameLine();
    if (ImGui::RadioButton("Kestrin##rules-kestrin", simulator.rules() == CpuRules::KESTRIN))
        setCpuRules(CpuRules::KESTRIN);
    ImGui::SetItemTooltip("Kestrin's own rules: flags S 0x80, Z 0x20, P 0x08, AC 0x02, CY 0x01");
    ImGui::SameLine();
    if (ImGui::RadioButton("Intel 8085##rules-intel", simulator.rules() == CpuRules::INTEL_8085))
        setCpuRules(CpuRules::INTEL_8085);
    ImGui::SetItemTooltip("The Intel 8085 data sheet: flags S 0x80, Z 0x40, AC 0x10, P 0x04, CY 0x01;\n"
                          "RLC/RRC rotate A alone, RAL/RAR through the carry; INR/DCR keep CY; INX/DCX\n"
                          "change no flag");
}

// Play, Execute All and Step are greyed while there is nothing to run: no program, or halted.
void Gui::drawControls() {
    ImGui::BeginChild("ButtonCtrl", ImVec2(0, 0), ImGuiChildFlags_Borders);
    ImGui::Text("Controls");

    ImGui::BeginDisabled(!fileLoaded || simulator.isHalted());
    if (paused) {
        if (ImGui::Button("Play")) play();
    } else if (ImGui::Button("Pause")) {
        pause();
    }
    helpMarker("Play | Pause");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 12);
    ImGui::SliderInt("Speed", &speed, MIN_SPEED, MAX_SPEED, "%d instr/s",
                     ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp);
    helpMarker("Instructions per second while playing. Execute All runs at full speed.");
    if (ImGui::Button(executeAll ? "Executed" : "Execute All")) executeAllPressed();
    helpMarker("Enables the Execution mode -> Lets you Play and Pause.");

    if (ImGui::Button("Step")) stepPressed();
    helpMarker("Increment Line pointer one at-a-time. {not the Program Counter}");
    ImGui::EndDisabled();
    // The debugger's keys, wherever the keyboard focus is: F5 plays or pauses, F10 steps.
    if (ImGui::IsKeyChordPressed(ImGuiKey_F5)) paused ? play() : pause();
    if (ImGui::IsKeyChordPressed(ImGuiKey_F10)) stepPressed();
    ImGui::SameLine();
    if (ImGui::Button("Reset")) reset();
    helpMarker("Reset the simulator to initial state. Clears your code and register Values");
    ImGui::SameLine();
    ImGui::BeginDisabled(source.isNone());
    if (ImGui::Button("Reload")) reload();
    ImGui::EndDisabled();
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
