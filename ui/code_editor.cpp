#include <imgui.h>

#include "app/gui.h"
#include "ui/panel_style.h"

// The editor keeps its text while closed. An error is either the last "Assemble" finding no
// instruction, or the assembler rejecting the collected lines on the next pass.
void Gui::drawCodeEditor() {
    if (!showCodeEditor) return;
    // On first use it opens over the empty right half of the Register View, leaving the File View
    // (and the "Assembled Code" window, which opens there) in sight; after that the library
    // remembers where the user put it.
    ImGui::SetNextWindowPos(ImVec2(840, 92), ImGuiCond_FirstUseEver);
    ImGui::Begin("8085 Code Editor", &showCodeEditor, ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::Text("Enter 8085 assembly code below (one instruction per line):");
    ImGui::Text("Example: MVI A, 1FH");
    ImGui::InputTextMultiline("##sourcecode", codeBuffer.data(), codeBuffer.size(), ImVec2(400, 200), 0);
    if (ImGui::Button("Assemble")) {
        preassemble();
        if (!assembleError) showAssembledCode = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Close")) showCodeEditor = false;
    if (assembleError)
        ImGui::TextColored(ERROR_COLOUR, "Assembler Error: %s", errorMessage.c_str());
    else if (!editorLoadError.empty())
        ImGui::TextColored(ERROR_COLOUR, "Assembler Error: %s", editorLoadError.c_str());
    ImGui::End();
}

// Not modal: the main window stays usable while it is open.
void Gui::drawAssembledCode() {
    if (!showAssembledCode) return;
    ImGui::Begin("Assembled Code", &showAssembledCode, ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::Text("Successfully assembled %d instructions:", static_cast<int>(assembledLines.size()));
    ImGui::Separator();
    for (const std::string& line : assembledLines)
        ImGui::Text("%s", line.c_str());
    ImGui::Separator();
    if (ImGui::Button("Load into Memory")) loadIntoMemory();
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) showAssembledCode = false;
    ImGui::End();
}
