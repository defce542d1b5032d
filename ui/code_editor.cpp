#include <algorithm>

#include <imgui.h>

#include "ui/panel_style.h"
#include "ui/panels.h"

namespace {

// The byte range of a 1-based line of text, without its line feed.
std::pair<int, int> lineRange(const char* text, int length, int lineNumber) {
    int begin = 0;
    for (int line = 1; line < lineNumber && begin < length; ++begin)
        if (text[begin] == '\n') ++line;
    int end = begin;
    while (end < length && text[end] != '\n')
        ++end;
    return {begin, end};
}

// The editor's text lives in a std::string that grows with it (ImGui asks for room through the
// resize event). A paste that would take it past MAX_CODE_LENGTH is undone, and the editor says
// so. After a failed "Assemble" the failing line is selected.
int editorCallback(ImGuiInputTextCallbackData* data) {
    CodeEditor& editor = *static_cast<CodeEditor*>(data->UserData);
    switch (data->EventFlag) {
    case ImGuiInputTextFlags_CallbackResize:
        editor.codeBuffer.resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = editor.codeBuffer.data();
        break;
    case ImGuiInputTextFlags_CallbackEdit:
        // The edited text is ImGui's own copy; codeBuffer still holds the text before the edit.
        editor.editorPasteRefused = static_cast<std::size_t>(data->BufTextLen) > CodeEditor::MAX_CODE_LENGTH;
        if (editor.editorPasteRefused) {
            data->DeleteChars(0, data->BufTextLen);
            data->InsertChars(0, editor.codeBuffer.data(),
                              editor.codeBuffer.data() + editor.codeBuffer.size());
        }
        break;
    case ImGuiInputTextFlags_CallbackAlways:
        if (editor.editorLineToSelect > 0) {
            const auto [begin, end] = lineRange(data->Buf, data->BufTextLen, editor.editorLineToSelect);
            data->SelectionStart = begin;
            data->SelectionEnd = end;
            data->CursorPos = end;
            editor.editorLineToSelect = 0;
        }
        break;
    default: break;
    }
    return 0;
}

// A floating window that the application window has shrunk past, or that was dragged off its
// edge, moves back inside.
void keepInsideDisplay() {
    const ImVec2 display = ImGui::GetIO().DisplaySize, position = ImGui::GetWindowPos(),
                 size = ImGui::GetWindowSize();
    const ImVec2 inside(std::clamp(position.x, 0.0f, std::max(0.0f, display.x - size.x)),
                        std::clamp(position.y, 0.0f, std::max(0.0f, display.y - size.y)));
    if (inside.x != position.x || inside.y != position.y) ImGui::SetWindowPos(inside);
}

// How numbers without a suffix read. Scripts choose with `click ##radix-10` or `click ##radix-16`.
void drawRadixChoice(CodeEditor& editor) {
    ImGui::Text("Numbers without a suffix:");
    ImGui::SameLine();
    if (ImGui::RadioButton("decimal##radix-10", !editor.hexadecimalNumbers)) {
        editor.hexadecimalNumbers = false;
        settingsChanged();
    }
    ImGui::SetItemTooltip("LDA 5000 reads address 1388H (5000 decimal); write 5000H for hex");
    ImGui::SameLine();
    if (ImGui::RadioButton("hexadecimal##radix-16", editor.hexadecimalNumbers)) {
        editor.hexadecimalNumbers = true;
        settingsChanged();
    }
    ImGui::SetItemTooltip("For programs written for hex-only kits: LDA 5000 reads address 5000H and\n"
                          "MVI A, 1F loads 1FH; H, O, Q and 0x still count. Applies to Assemble and\n"
                          "Load File; kept between runs.");
}

} // namespace

// The editor keeps its text while closed. "Assemble" asks the main loop to assemble the text;
// on success the program replaces the loaded one, on failure the error shows here.
void drawCodeEditor(CodeEditor& editor, Requests& requests) {
    if (!editor.showCodeEditor) return;
    // On first use it opens over the empty right part of the Register View, against the window's
    // right edge, leaving the File View and the registers in sight; after that the library
    // remembers where the user put it.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x - 8, display.y * 0.13f), ImGuiCond_FirstUseEver, ImVec2(1, 0));
    ImGui::Begin("8085 Code Editor", &editor.showCodeEditor, ImGuiWindowFlags_AlwaysAutoResize);
    keepInsideDisplay();
    ImGui::Text("Enter 8085 assembly code below (one instruction per line):");
    ImGui::Text("Example: MVI A, 1FH");
    if (editor.editorLineToSelect > 0) ImGui::SetKeyboardFocusHere();
    const float FIELD_WIDTH = ImGui::GetFontSize() * 30;
    // The failing line of the last Assemble is selected, in light red while its error is on show.
    const bool markFailure = editor.editorError && editor.editorError->lineNumber > 0;
    if (markFailure) ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, ImVec4(1.0f, 0.3f, 0.3f, 0.45f));
    ImGui::InputTextMultiline("##sourcecode", editor.codeBuffer.data(), editor.codeBuffer.size() + 1,
                              ImVec2(FIELD_WIDTH, ImGui::GetFontSize() * 15),
                              ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackEdit |
                                  ImGuiInputTextFlags_CallbackAlways,
                              editorCallback, &editor);
    if (markFailure) ImGui::PopStyleColor();
    // Ctrl+Enter assembles without leaving the keyboard.
    if (ImGui::Button("Assemble") || ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_Enter))
        requests.assemblePressed();
    ImGui::SetItemTooltip("Assemble (Ctrl+Enter)");
    ImGui::SameLine();
    if (ImGui::Button("Save")) requests.saveFileDialog = true;
    ImGui::SetItemTooltip("Saves the editor's text to a file (Ctrl+S)");
    ImGui::SameLine();
    if (ImGui::Button("Close")) editor.showCodeEditor = false;
    ImGui::SameLine();
    if (ImGui::Checkbox("Extended syntax", &editor.extendedSyntax)) settingsChanged();
    ImGui::SetItemTooltip(
        "Programs written for other 8085 tools: a label before its instruction on one line,\n"
        "any letter case, ORG, DB, DW, DS, EQU, SET, END, $ and expressions.\n"
        "Applies to Assemble and Load File; kept between runs.");
    drawRadixChoice(editor);
    // Messages wrap at the text field's width, so the window does not grow past the screen.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + FIELD_WIDTH);
    if (editor.editorPasteRefused)
        ImGui::TextColored(ERROR_COLOUR, "The editor holds at most %zu characters; that paste was not taken.",
                           CodeEditor::MAX_CODE_LENGTH);
    if (editor.editorError) {
        const FailureAction action =
            drawLoadFailure(*editor.editorError, editor.selectedErrorLine, "Assemble in extended syntax");
        if (action.clickedLine > 0) editor.editorLineToSelect = editor.selectedErrorLine = action.clickedLine;
        if (action.loadExtended) {
            requests.loadInExtendedSyntax(true);
            settingsChanged();
        }
    }
    if (!editor.saveMessage.empty()) {
        if (editor.saveFailed)
            ImGui::TextColored(ERROR_COLOUR, "%s", editor.saveMessage.c_str());
        else
            ImGui::TextDisabled("%s", editor.saveMessage.c_str());
    }
    ImGui::PopTextWrapPos();
    ImGui::End();
}

// Not modal: the main window stays usable while it is open. Its list scrolls inside the window,
// which never grows past the application window.
void drawAssembledCode(CodeEditor& editor) {
    if (!editor.showAssembledCode) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x - 8, display.y * 0.55f), ImGuiCond_FirstUseEver, ImVec2(1, 0));
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), display);
    ImGui::Begin("Assembled Code", &editor.showAssembledCode, ImGuiWindowFlags_AlwaysAutoResize);
    keepInsideDisplay();
    ImGui::Text("Successfully assembled %d instructions:", editor.assembledInstructions);
    ImGui::Separator();
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    const float listHeight = std::min(static_cast<float>(editor.assembledLines.size()) * lineHeight +
                                          ImGui::GetStyle().WindowPadding.y * 2,
                                      std::max(lineHeight * 3, display.y * 0.3f));
    ImGui::BeginChild("AssembledLines", ImVec2(ImGui::GetFontSize() * 30, listHeight));
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(editor.assembledLines.size()));
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            ImGui::Text("%s", editor.assembledLines[static_cast<std::size_t>(i)].c_str());
    ImGui::EndChild();
    ImGui::Separator();
    if (ImGui::Button("Load into Memory")) editor.showAssembledCode = false;
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) editor.showAssembledCode = false;
    ImGui::End();
}
