// The Controls panel: running the program, and the memory editor beneath it.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include <imgui.h>

#include "ui/panel_style.h"
#include "ui/panels.h"

namespace {

// 1234567 as "1,234,567".
std::string withThousands(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string speedText(int speed) {
    if (speed == RunControls::FULL_SPEED) return "full speed";
    if (speed >= 1000 && speed % 1000 == 0)
        return withThousands(static_cast<std::uint64_t>(speed / 1000)) + "k instr/s";
    return std::to_string(speed) + " instr/s";
}

// The speed moves in steps: 1, 2, 5, 10 ... 1,000, then 10k, 100k, 1M a second and full speed. A
// speed between two steps (from a script) shows as it is and sits on the step below it.
void drawSpeedSlider(RunControls& controls) {
    constexpr int LAST = static_cast<int>(std::size(RunControls::SPEED_STEPS)) - 1;
    int step = 0;
    for (int i = 0; i <= LAST; ++i)
        if (RunControls::SPEED_STEPS[i] == RunControls::FULL_SPEED
                ? controls.speed == RunControls::FULL_SPEED
                : controls.speed >= RunControls::SPEED_STEPS[i] && controls.speed != RunControls::FULL_SPEED)
            step = i;
    const std::string shown = speedText(controls.speed);
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 10);
    if (ImGui::SliderInt("Speed", &step, 0, LAST, shown.c_str(),
                         ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput))
        controls.setSpeed(RunControls::SPEED_STEPS[step]);
}

// While a program runs: how many instructions this run has executed and how fast, on the row of
// Execute All, so that nothing under the Controls moves as a run starts and ends. Narration costs
// most of that time, so the marker beside it says how to go faster.
void drawRunFigures(const RunControls& controls, const LoopReport& report, const kestrin& machine) {
    if (report.runState.paused) return;
    const RunFigures& figures = report.run;
    ImGui::SameLine();
    ImGui::Text("Running: %s instructions, %s per second", withThousands(figures.runInstructions).c_str(),
                withThousands(static_cast<std::uint64_t>(figures.instructionsPerSecond)).c_str());
    if (controls.unlimited(report.runState) && machine.narration())
        helpMarker("Untick Narrate (Console) to run at full speed, many times faster.");
}

} // namespace

// Play, Execute All and the Steps are greyed while there is nothing to run: no program, or halted.
// Step Back works on a halted machine too: it takes the HLT back.
void drawControls(RunControls& controls, const LoopReport& report, const kestrin& machine,
                  Requests& requests) {
    const LoadedProgram& program = report.program;
    ImGui::Text("Controls");

    ImGui::BeginDisabled(!program.fileLoaded || machine.isHalted());
    if (report.runState.paused) {
        if (ImGui::Button("Play")) requests.play();
    } else if (ImGui::Button("Pause")) {
        requests.pause();
    }
    ImGui::SetItemTooltip("Play | Pause (F5)");
    helpMarker("Runs the program at the chosen speed until a breakpoint or HLT; Pause stops it. (F5)");
    ImGui::SameLine();
    drawSpeedSlider(controls);
    helpMarker("Instructions per second while playing, from 1 to 1,000,000, or full speed (as Execute All).");
    if (ImGui::Button(report.runState.executeAll ? "Executed" : "Execute All")) requests.executeAllPressed();
    ImGui::SetItemTooltip("Runs at full speed (F5 pauses)");
    helpMarker("Runs the program at full speed until a breakpoint or HLT; Pause (F5) stops it.");
    drawRunFigures(controls, report, machine);

    if (buttonWithTooltip("Step", "Step (F10)")) requests.stepPressed();
    helpMarker("Executes the instruction on the marked line and marks the next one to execute. (F10)");
    ImGui::SameLine();
    if (buttonWithTooltip("Step Over", "Step Over (F8)")) requests.stepOverPressed();
    helpMarker("A CALL, a conditional call that is taken or an RST runs at full speed until its routine has "
               "returned to the next line; any other instruction is one Step. Stops at breakpoints. (F8)");
    ImGui::SameLine();
    if (buttonWithTooltip("Step Out", "Step Out (Shift+F8)")) requests.stepOutPressed();
    helpMarker(
        "Runs at full speed until the routine the marked line is in returns (its RET), and stops at the "
        "instruction after the call. Stops at breakpoints. (Shift+F8)");
    ImGui::EndDisabled();
    ImGui::BeginDisabled(!program.fileLoaded || machine.undoableSteps() == 0);
    if (ImGui::Button("Step Back")) requests.stepBackPressed();
    ImGui::EndDisabled();
    ImGui::SetItemTooltip("Step Back (Shift+F10)");
    helpMarker("Undoes the last executed instruction: registers, flags, memory it wrote and T-states "
               "return to what they were. (Shift+F10)");
    ImGui::SameLine();
    if (ImGui::Button("Reset")) requests.reset();
    helpMarker("Unloads the program and clears the registers, flags, T-states and breakpoints. The editor "
               "keeps its text and memory keeps its bytes.");
    ImGui::SameLine();
    ImGui::BeginDisabled(program.reloadSource().isNone());
    if (ImGui::Button("Reload")) requests.reload();
    ImGui::EndDisabled();
    ImGui::SetItemTooltip("Reload (Ctrl+R)");
    helpMarker("Loads the program again (the file from disk, or the last assembled editor text) and starts "
               "it from the beginning; breakpoints stay. (Ctrl+R)");
}

// The memory editor: an address of four hex digits (one typed or stepped outside 0..FFFF becomes
// 0 before the byte at it is touched), and its byte, dragged or typed (Enter writes it). The new
// byte goes to the main loop, which writes it into memory without narration before the next
// frame, so the fields show it from then on.
void drawMemoryEditor(MemoryPanel& panel, const Memory& memory, Requests& requests) {
    ImGui::Text("Memory Address: ");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 8);
    const int step = 1, fastStep = 0x100;
    std::int32_t& address = panel.memoryAddress;
    if (ImGui::InputScalar("##Memory Location: ", ImGuiDataType_S32, &address, &step, &fastStep, "%04X",
                           ImGuiInputTextFlags_CharsHexadecimal) &&
        (address < 0 || static_cast<std::size_t>(address) >= memory.size()))
        address = 0;
    const auto cell = static_cast<std::uint16_t>(address);
    std::uint8_t byte = memory[cell];
    ImGui::Text("Memory[0x%04X]: ", address);
    ImGui::SameLine();
    const std::uint8_t minimum = 0, maximum = 255;
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 3);
    if (ImGui::DragScalar("##Memory Input", ImGuiDataType_U8, &byte, 1.0f, &minimum, &maximum, "%02X", 0))
        requests.writeMemory(cell, byte);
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
        requests.writeMemory(cell, static_cast<std::uint8_t>(std::strtoul(typed, nullptr, 16)));
    ImGui::SetItemTooltip("Type two hex digits; Enter writes them");
}
