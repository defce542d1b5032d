#include <algorithm>
#include <cfloat>

#include <cstdio>

#include <imgui.h>
#include <imgui_internal.h>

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

// Tab stops every 8 columns, as assemblers' listings and most editors set them.
constexpr int TAB_WIDTH = 8;

// A tab typed or pasted becomes the blanks to the next tab stop, so "MVI<TAB>A, 5" stays two
// words and lines up as it did where it was written.
void expandTabs(ImGuiInputTextCallbackData& data) {
    int lineStart = 0;
    for (int i = 0; i < data.BufTextLen; ++i) {
        if (data.Buf[i] == '\n') lineStart = i + 1;
        if (data.Buf[i] != '\t') continue;
        const int blanks = TAB_WIDTH - (i - lineStart) % TAB_WIDTH;
        data.DeleteChars(i, 1);
        data.InsertChars(i, "        ", "        " + blanks);
        i += blanks - 1;
    }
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
        expandTabs(*data);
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

// A floating window that the application window has shrunk past, that was dragged off its edge
// or that grew past it moves back inside. Called before the window begins, with the size it is
// about to take (it sizes itself to last frame's contents), so that it never spends a frame
// partly outside.
void keepInsideDisplay(const char* name) {
    const ImGuiWindow* window = ImGui::FindWindowByName(name);
    if (window == nullptr || !window->WasActive) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 display = ImGui::GetIO().DisplaySize, position = window->Pos;
    // What the window laid out last frame, which it sizes itself to in this one.
    const ImVec2 content(
        std::max(window->DC.CursorMaxPos.x, window->DC.IdealMaxPos.x) - window->DC.CursorStartPos.x,
        std::max(window->DC.CursorMaxPos.y, window->DC.IdealMaxPos.y) - window->DC.CursorStartPos.y);
    const ImVec2 size(std::max(window->Size.x, content.x + style.WindowPadding.x * 2),
                      std::min(display.y, content.y + style.WindowPadding.y * 2 + window->TitleBarHeight));
    const ImVec2 inside(std::clamp(position.x, 0.0f, std::max(0.0f, display.x - size.x)),
                        std::clamp(position.y, 0.0f, std::max(0.0f, display.y - size.y)));
    if (inside.x != position.x || inside.y != position.y) ImGui::SetNextWindowPos(inside);
}

// Room for the line numbers left of the text field: the cursor moves past it, and the numbers
// are drawn once the field has laid out its scrolling.
float lineNumberGutter(float height) {
    const float width = ImGui::CalcTextSize("99999").x;
    ImGui::Dummy(ImVec2(width, height));
    ImGui::SameLine(0, ImGui::GetStyle().ItemInnerSpacing.x);
    return width;
}

// The number of each visible line of the text field just drawn, right-aligned in the gutter and
// scrolled with the text. The field scrolls in a child window of its own, the last one opened.
void drawLineNumbers(const std::string& text, float width, float height) {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->DC.ChildWindows.empty()) return;
    const float scroll = window->DC.ChildWindows.back()->Scroll.y;
    const ImVec2 field = ImGui::GetItemRectMin();
    const ImVec2 corner(field.x - width - ImGui::GetStyle().ItemInnerSpacing.x, field.y);
    const float lineHeight = ImGui::GetFontSize();
    const float top = field.y + ImGui::GetStyle().FramePadding.y - scroll;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(corner, ImVec2(field.x, field.y + height), true);
    const int first = std::max(0, static_cast<int>(scroll / lineHeight));
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    char number[12];
    for (int line = first; line < lines && top + static_cast<float>(line) * lineHeight < field.y + height;
         ++line) {
        std::snprintf(number, sizeof number, "%d", line + 1);
        const float x = field.x - ImGui::GetStyle().ItemInnerSpacing.x - ImGui::CalcTextSize(number).x;
        draw->AddText(ImVec2(x, top + static_cast<float>(line) * lineHeight),
                      ImGui::GetColorU32(ImGuiCol_TextDisabled), number);
    }
    draw->PopClipRect();
}

// The next item stays on the row when the row, with it, is no wider than the display, else it
// starts a new row: on a phone's screen the editor's buttons wrap instead of running off its edge
// (a floating window wider than its row only moves left).
void sameLineIfRoom(const char* label, float extra = 0) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = ImGui::CalcTextSize(label, nullptr, true).x + style.FramePadding.x * 2 + extra;
    const float rowStart = ImGui::GetWindowPos().x + ImGui::GetCursorStartPos().x;
    const float room = ImGui::GetIO().DisplaySize.x - style.WindowPadding.x * 2 - style.ScrollbarSize;
    if (ImGui::GetItemRectMax().x - rowStart + style.ItemSpacing.x + width <= room) ImGui::SameLine();
}

// A radio button's or a checkbox's box and the gap after it, beside its label.
float boxWidth() {
    return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x;
}

// How numbers without a suffix read. Scripts choose with `click ##radix-10` or `click ##radix-16`.
void drawRadixChoice(CodeEditor& editor) {
    ImGui::Text("Numbers without a suffix:");
    sameLineIfRoom("decimal##radix-10", boxWidth());
    if (ImGui::RadioButton("decimal##radix-10", !editor.hexadecimalNumbers)) {
        editor.hexadecimalNumbers = false;
        settingsChanged();
    }
    ImGui::SetItemTooltip("LDA 5000 reads address 1388H (5000 decimal); write 5000H for hex");
    sameLineIfRoom("hexadecimal##radix-16", boxWidth());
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
void drawCodeEditor(CodeEditor& editor, const LoopReport& report, Requests& requests,
                    WindowRequests& window) {
    if (!editor.showCodeEditor) return;
    // On first use it opens over the Memory View, against the window's right edge under the
    // middle strip, so the registers, the File View and the Controls stay in sight; after that
    // the library remembers where the user put it. Its background is opaque: text behind it
    // would show through the code.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x - 8, display.y * 0.5f + ImGui::GetFrameHeightWithSpacing()),
                            ImGuiCond_FirstUseEver, ImVec2(1, 0));
    keepInsideDisplay("8085 Code Editor");
    ImGui::SetNextWindowBgAlpha(1.0f);
    ImGui::Begin("8085 Code Editor", &editor.showCodeEditor, ImGuiWindowFlags_AlwaysAutoResize);
    drawCodeEditorContents(editor, report, requests, window, ImGui::GetFontSize() * 30,
                           ImGui::GetFontSize() * 15);
    ImGui::End();
}

void drawCodeEditorContents(CodeEditor& editor, const LoopReport& report, Requests& requests,
                            WindowRequests& window, float fieldWidth, float fieldHeight) {
    const AssemblyReport& assembly = report.assembly;
    const OutcomeMessage& saved = report.editorSave;
    // Narrower on a phone's screen, so that the text field and its line numbers fit on it.
    const float FIELD_WIDTH = std::min(fieldWidth, ImGui::GetIO().DisplaySize.x - ImGui::GetFontSize() * 6);
    const ImVec2 fieldSize(FIELD_WIDTH, fieldHeight);
    // The line wraps only where it is wider than the display.
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ImGui::GetIO().DisplaySize.x - style.WindowPadding.x * 2 -
                           style.ScrollbarSize);
    ImGui::TextUnformatted("Enter 8085 assembly code below (one instruction per line):");
    ImGui::PopTextWrapPos();
    ImGui::Text("Example: MVI A, 1FH");
    const float gutterWidth = lineNumberGutter(fieldSize.y);
    // The field takes Tab as text, so focusing it by tabbing (SetKeyboardFocusHere) would not
    // activate it; it is activated by its id instead.
    if (editor.editorLineToSelect > 0) ImGui::ActivateItemByID(ImGui::GetID("##sourcecode"));
    // The failing line of the last Assemble is selected, in light red while its error is on show.
    const bool showsError = editor.showsError(assembly);
    const bool markFailure = showsError && assembly.editorError->lineNumber > 0;
    if (markFailure) ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, ImVec4(1.0f, 0.3f, 0.3f, 0.45f));
    ImVec4 field = ImGui::GetStyleColorVec4(ImGuiCol_FrameBg);
    field.w = 1.0f;
    ImGui::PushStyleColor(ImGuiCol_FrameBg, field);
    if (ImGui::InputTextMultiline("##sourcecode", editor.codeBuffer.data(), editor.codeBuffer.size() + 1,
                                  fieldSize,
                                  ImGuiInputTextFlags_AllowTabInput | ImGuiInputTextFlags_CallbackResize |
                                      ImGuiInputTextFlags_CallbackEdit | ImGuiInputTextFlags_CallbackAlways,
                                  editorCallback, &editor))
        settingsChanged(); // the text is kept between runs with the settings
    ImGui::PopStyleColor(markFailure ? 2 : 1);
    drawLineNumbers(editor.codeBuffer, gutterWidth, fieldSize.y);
    // Ctrl+Enter assembles without leaving the keyboard.
    if (ImGui::Button("Assemble") || ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_Enter))
        requests.assemblePressed();
    ImGui::SetItemTooltip("Assemble (Ctrl+Enter)");
    sameLineIfRoom("Save");
    if (ImGui::Button("Save")) window.saveFileDialog = true;
    ImGui::SetItemTooltip(editor.filePath.empty() ? "Saves the editor's text to a file (Ctrl+S)"
                                                  : "Saves the editor's text to %s again (Ctrl+S)",
                          editor.filePath.c_str());
    sameLineIfRoom("Save As...");
    if (buttonWithTooltip("Save As...", "Saves the editor's text to a file you choose (Ctrl+Shift+S)"))
        window.saveAsDialog = true;
    sameLineIfRoom("Share Link");
    if (buttonWithTooltip("Share Link", "A link that holds the editor's program, its syntax and CPU rules"))
        window.shareLink = true;
    sameLineIfRoom("Close");
    if (ImGui::Button("Close")) editor.showCodeEditor = false;
    sameLineIfRoom("Extended syntax", boxWidth());
    if (ImGui::Checkbox("Extended syntax", &editor.extendedSyntax)) settingsChanged();
    ImGui::SetItemTooltip(
        "Programs written for other 8085 tools: a label before its instruction on one line,\n"
        "any letter case, ORG, DB, DW, DS, EQU, SET, END, $ and expressions.\n"
        "Applies to Assemble and Load File; kept between runs.");
    drawRadixChoice(editor);
    // Messages wrap at the text field's width, and beyond eight lines they scroll, so that a long
    // list of errors does not grow the window over the registers.
    const bool anyMessage = editor.editorPasteRefused || showsError || !saved.message.empty();
    if (anyMessage) {
        ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0),
                                            ImVec2(FLT_MAX, ImGui::GetTextLineHeightWithSpacing() * 8));
        ImGui::BeginChild("##editorMessages", ImVec2(0, 0),
                          ImGuiChildFlags_AutoResizeX | ImGuiChildFlags_AutoResizeY);
    }
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + FIELD_WIDTH);
    if (editor.editorPasteRefused)
        ImGui::TextColored(ERROR_COLOUR, "The editor holds at most %zu characters; that paste was not taken.",
                           CodeEditor::MAX_CODE_LENGTH);
    if (showsError) {
        const FailureAction action =
            drawLoadFailure(*assembly.editorError, editor.selectedErrorLine, "Assemble in extended syntax");
        if (action.clickedLine > 0) editor.editorLineToSelect = editor.selectedErrorLine = action.clickedLine;
        if (action.loadExtended) {
            requests.loadInExtendedSyntax(true);
            settingsChanged();
        }
    }
    if (!saved.message.empty()) {
        if (saved.failed)
            ImGui::TextColored(ERROR_COLOUR, "%s", saved.message.c_str());
        else
            ImGui::TextDisabled("%s", saved.message.c_str());
    }
    ImGui::PopTextWrapPos();
    if (anyMessage) ImGui::EndChild();
}

// Not modal: the main window stays usable while it is open. Its list scrolls inside the window,
// which never grows past the application window.
void drawAssembledCode(CodeEditor& editor, const AssemblyReport& assembly) {
    if (!editor.showAssembledCode) return;
    // On first use it opens over the File View's listing, under its header row, so that the
    // registers, the Controls and the editor stay in sight.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(16, ImGui::GetFrameHeightWithSpacing() * 3), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), display);
    keepInsideDisplay("Assembled Code");
    ImGui::SetNextWindowBgAlpha(1.0f);
    ImGui::Begin("Assembled Code", &editor.showAssembledCode, ImGuiWindowFlags_AlwaysAutoResize);
    // Enter loads, Escape closes, while this window has the focus (it takes it when it opens).
    const bool focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
    if (focused && (ImGui::IsKeyPressed(ImGuiKey_Escape, false))) editor.showAssembledCode = false;
    if (focused &&
        (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false)))
        editor.showAssembledCode = false;
    ImGui::Text("Successfully assembled %d instructions:", assembly.assembledInstructions);
    ImGui::Separator();
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    const float listHeight = std::min(static_cast<float>(assembly.assembledLines.size()) * lineHeight +
                                          ImGui::GetStyle().WindowPadding.y * 2,
                                      std::max(lineHeight * 3, display.y * 0.3f));
    ImGui::BeginChild("AssembledLines", ImVec2(ImGui::GetFontSize() * 30, listHeight));
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(assembly.assembledLines.size()));
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            ImGui::Text("%s", assembly.assembledLines[static_cast<std::size_t>(i)].c_str());
    ImGui::EndChild();
    ImGui::Separator();
    if (buttonWithTooltip("Load into Memory", "Load into Memory (Enter)")) editor.showAssembledCode = false;
    ImGui::SameLine();
    if (buttonWithTooltip("Cancel", "Closes this window (Escape)")) editor.showAssembledCode = false;
    ImGui::End();
}
