#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <imgui.h>

#include "app/gui.h"
#include "app/main_loop.h"
#include "ui/panel_style.h"

namespace {

const char* sourceName(const ProgramSource& source) {
    switch (source.kind) {
    case ProgramSource::Kind::FILE: return source.path.c_str();
    case ProgramSource::Kind::EDITOR: return "code editor";
    case ProgramSource::Kind::NONE: break;
    }
    return "no program loaded";
}

} // namespace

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
// View, the editor toggle, then Controls over the Console beside the Memory View. Floating
// windows open over the right half, so the Controls stay in sight.
void Gui::drawMainWindow() {
    handleShortcuts();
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
    ImGui::TextDisabled("Or load a file with Load File in the File View");
    ImGui::Separator();

    ImGui::Columns(2, "BottomCols", true);
    drawControls();
    drawConsole();
    ImGui::NextColumn();
    drawMemoryView();
    ImGui::Columns(1, nullptr, true);
    ImGui::End();

    drawCodeEditor();
    drawAssembledCode();
}

void Gui::handleShortcuts() {
    const bool canRun = fileLoaded && !simulator.isHalted();
    if (ImGui::IsKeyChordPressed(ImGuiKey_F5) && canRun) paused ? play() : pause();
    if (ImGui::IsKeyChordPressed(ImGuiKey_F10) && canRun) stepPressed();
    if (ImGui::IsKeyChordPressed(ImGuiMod_Shift | ImGuiKey_F10)) stepBackPressed();
    if (ImGui::IsKeyChordPressed(ImGuiKey_F9) && currentLine != NO_LINE)
        toggleBreakpoint(fileLines[static_cast<std::size_t>(currentLine)].number);
    if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_O)) fileChoice.ask(window);
    if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_S))
        saveChoice.ask(window, FileChoice::Purpose::SAVE);
    if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_R) && !source.isNone()) reload();
    // Ctrl + and Ctrl - whether or not Shift is needed for "+" on the keyboard; Ctrl 0 undoes them.
    const ImGuiIO& io = ImGui::GetIO();
    if (io.KeyCtrl &&
        (ImGui::IsKeyPressed(ImGuiKey_Equal, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadAdd, false)))
        zoom(1.25f);
    if (io.KeyCtrl &&
        (ImGui::IsKeyPressed(ImGuiKey_Minus, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadSubtract, false)))
        zoom(0.8f);
    if (io.KeyCtrl &&
        (ImGui::IsKeyPressed(ImGuiKey_0, false) || ImGui::IsKeyPressed(ImGuiKey_Keypad0, false)))
        zoom(0);
}

// The program in memory, line by line, with "Load File" always at hand in the header row.
void Gui::drawFileView(float height) {
    ImGui::BeginChild("FileView", ImVec2(0, height), ImGuiChildFlags_Borders);
    ImGui::Text("File View");
    ImGui::SameLine();
    if (ImGui::Button("Load File")) fileChoice.ask(window);
    ImGui::SetItemTooltip("Loads a program from a file (Ctrl+O)");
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

// Each line shows a breakpoint cell, its number, the address of its first byte, and its text;
// the line of the current instruction is marked with an arrow and a bar. The list scrolls freely
// and follows the marked line only when it moves. Only the visible lines are laid out.
void Gui::drawFileList() {
    ImGui::BeginChild("FileContentChild", ImVec2(0, 0));
    const bool follow = std::exchange(followCurrentLine, false) && currentLine != NO_LINE;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(fileLines.size()));
    if (follow) clipper.IncludeItemByIndex(currentLine);
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            drawFileLine(fileLines[static_cast<std::size_t>(i)], i == currentLine, follow);
    ImGui::EndChild();
}

// The gutter cell "##break<N>" toggles the line's breakpoint; the line's context menu runs to it.
void Gui::drawFileLine(const ListedLine& line, bool current, bool follow) {
    const float cell = ImGui::GetTextLineHeight();
    const std::string number = std::to_string(line.number);
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    if (ImGui::InvisibleButton(("##break" + number).c_str(), ImVec2(cell, cell)))
        toggleBreakpoint(line.number);
    const ImVec2 centre(corner.x + cell * 0.5f, corner.y + cell * 0.5f);
    if (hasBreakpoint(line.number))
        ImGui::GetWindowDrawList()->AddCircleFilled(centre, cell * 0.35f,
                                                    ImGui::GetColorU32(BREAKPOINT_COLOUR));
    else if (ImGui::IsItemHovered() && line.address)
        ImGui::GetWindowDrawList()->AddCircle(centre, cell * 0.35f, ImGui::GetColorU32(BREAKPOINT_COLOUR));
    if (line.address) ImGui::SetItemTooltip("Breakpoint on line %d (F9 on the marked line)", line.number);
    ImGui::SameLine();

    char address[8] = "    ";
    if (line.address) std::snprintf(address, sizeof address, "%04X", *line.address);
    char text[48];
    std::snprintf(text, sizeof text, "%s %4d  %s  ", current ? "->" : "  ", line.number, address);
    const std::string label = text + line.text + "##line" + number;
    if (current) ImGui::PushStyleColor(ImGuiCol_Text, MARKED_LINE_COLOUR);
    ImGui::PushStyleColor(ImGuiCol_Header, CURRENT_BAR_COLOUR);
    ImGui::Selectable(label.c_str(), current);
    ImGui::PopStyleColor(current ? 2 : 1);
    if (current && follow) ImGui::SetScrollHereY(0.5f);
    if (line.address && ImGui::BeginPopupContextItem()) {
        if (ImGui::MenuItem("Run to here")) runToLine(line.number);
        if (ImGui::MenuItem(hasBreakpoint(line.number) ? "Remove breakpoint" : "Set breakpoint"))
            toggleBreakpoint(line.number);
        ImGui::EndPopup();
    }
}

// What the machine is doing, the instruction at hand and the time it has taken; then the
// registers, flags and stack.
void Gui::drawRegisterView(float height) {
    ImGui::BeginChild("RegisterView", ImVec2(0, height), ImGuiChildFlags_Borders);
    ImGui::Text("Register View");
    ImGui::SameLine();
    const std::uint16_t marked = markedAddress(simulator);
    if (fileLoaded && simulator.isHalted())
        ImGui::TextColored(MARKED_LINE_COLOUR, "Halted at %04X (HLT)", marked);
    else if (fileLoaded && stoppedAtBreakpoint && currentLine != NO_LINE)
        ImGui::TextColored(BREAKPOINT_COLOUR, "Stopped at the breakpoint on line %d (%04X)",
                           fileLines[static_cast<std::size_t>(currentLine)].number, marked);
    else if (paused)
        ImGui::TextDisabled("Paused: press Play or Step");
    else
        ImGui::TextDisabled("Running");
    // The instruction as written, without the indentation a source file gives it.
    const bool named = currentLine >= 0 && static_cast<std::size_t>(currentLine) < fileLines.size();
    const std::string& line = named ? fileLines[static_cast<std::size_t>(currentLine)].text : "";
    const std::size_t indent = std::min(line.find_first_not_of(" \t"), line.size());
    ImGui::Text("Instruction: %s", line.c_str() + indent);
    ImGui::Text("T-states: %llu", static_cast<unsigned long long>(simulator.tStates()));
    ImGui::SetItemTooltip("Clock periods of the instructions executed since the program was loaded,\n"
                          "as the 8085 data sheet counts them (a jump, call or return taken costs more)");
    ImGui::Separator();

    if (ImGui::BeginTable("RegistersAndStack", 2, ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("Registers", ImGuiTableColumnFlags_WidthStretch, 3.0f);
        ImGui::TableSetupColumn("Stack", ImGuiTableColumnFlags_WidthStretch, 2.0f);
        ImGui::TableNextColumn();
        drawRegisterTable();
        drawFlagCells();
        ImGui::TableNextColumn();
        drawStackView();
        ImGui::EndTable();
    }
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
// Step Back works on a halted machine too: it takes the HLT back.
void Gui::drawControls() {
    ImGui::BeginChild("ButtonCtrl", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
    ImGui::Text("Controls");

    ImGui::BeginDisabled(!fileLoaded || simulator.isHalted());
    if (paused) {
        if (ImGui::Button("Play")) play();
    } else if (ImGui::Button("Pause")) {
        pause();
    }
    ImGui::SetItemTooltip("Play | Pause (F5)");
    helpMarker("Runs the program at the chosen speed until a breakpoint or HLT; Pause stops it. (F5)");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 12);
    ImGui::SliderInt("Speed", &speed, MIN_SPEED, MAX_SPEED, "%d instr/s",
                     ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_AlwaysClamp);
    helpMarker("Instructions per second while playing. Execute All runs at full speed.");
    if (ImGui::Button(executeAll ? "Executed" : "Execute All")) executeAllPressed();
    ImGui::SetItemTooltip("Runs at full speed (F5 pauses)");
    helpMarker("Runs the program at full speed until a breakpoint or HLT; Pause (F5) stops it.");

    if (ImGui::Button("Step")) stepPressed();
    ImGui::SetItemTooltip("Step (F10)");
    helpMarker("Executes the instruction on the marked line and marks the next one to execute. (F10)");
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!fileLoaded || simulator.undoableSteps() == 0);
    if (ImGui::Button("Step Back")) stepBackPressed();
    ImGui::EndDisabled();
    ImGui::SetItemTooltip("Step Back (Shift+F10)");
    helpMarker("Undoes the last executed instruction: registers, flags, memory it wrote and T-states "
               "return to what they were. (Shift+F10)");
    ImGui::SameLine();
    if (ImGui::Button("Reset")) reset();
    helpMarker("Unloads the program and clears the registers, flags, T-states and breakpoints. The editor "
               "keeps its text and memory keeps its bytes.");
    ImGui::SameLine();
    ImGui::BeginDisabled(source.isNone());
    if (ImGui::Button("Reload")) reload();
    ImGui::EndDisabled();
    ImGui::SetItemTooltip("Reload (Ctrl+R)");
    helpMarker("Loads the program again (the file from disk, or the last assembled editor text) and starts "
               "it from the beginning; breakpoints stay. (Ctrl+R)");
    drawMemoryAddressFields();
    ImGui::EndChild();
}

// The memory editor: an address of four hex digits (one typed or stepped outside 0..FFFF becomes
// 0 before the byte at it is touched), and its byte, dragged or typed (Enter writes
// it). The byte is written straight into memory, without narration.
void Gui::drawMemoryAddressFields() {
    ImGui::Text("Memory Address: ");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 8);
    const int step = 1, fastStep = 0x100;
    if (ImGui::InputScalar("##Memory Location: ", ImGuiDataType_S32, &memoryAddress, &step, &fastStep, "%04X",
                           ImGuiInputTextFlags_CharsHexadecimal) &&
        (memoryAddress < 0 || static_cast<std::size_t>(memoryAddress) >= memory.size()))
        memoryAddress = 0;
    std::uint8_t& byte = memory[static_cast<std::size_t>(memoryAddress)];
    ImGui::Text("Memory[0x%04X]: ", memoryAddress);
    ImGui::SameLine();
    const std::uint8_t minimum = 0, maximum = 255;
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 3);
    ImGui::DragScalar("##Memory Input", ImGuiDataType_U8, &byte, 1.0f, &minimum, &maximum, "%02X", 0);
    ImGui::SetItemTooltip("Drag to change the byte");
    ImGui::SameLine();
    // While the field is being edited ImGui keeps its own copy of the text; this one only shows.
    char typed[3];
    std::snprintf(typed, sizeof typed, "%02X", byte);
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 3);
    if (ImGui::InputText("##Memory Value", typed, sizeof typed,
                         ImGuiInputTextFlags_CharsHexadecimal | ImGuiInputTextFlags_CharsUppercase |
                             ImGuiInputTextFlags_EnterReturnsTrue) &&
        typed[0] != '\0')
        byte = static_cast<std::uint8_t>(std::strtoul(typed, nullptr, 16));
    ImGui::SetItemTooltip("Type two hex digits; Enter writes them");
}
