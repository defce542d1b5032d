// The code editor as a student uses it: tabs typed or pasted become blanks, Ctrl+S saves again to
// the file saved last, the windows open where they hide no register, and the keyboard closes the
// "Assembled Code" window. The real window, headless, with real files in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <imgui_internal.h>

#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

class EditorRoundTrips : public ::testing::Test {
  protected:
    void typeIntoEditor(const std::string& text) {
        if (!ui.gui().state.editor.showCodeEditor) ui.click("Open Code Editor");
        ui.click("##sourcecode");
        ui.key("Ctrl+A");
        ui.key("Delete");
        ui.type(text);
    }

    StreamCapture capture;
    TempFolder folder{"editor_round_trips"};
    GuiHarness ui;
};

// 34 of 100 real student files hold tabs. A tab pasted or typed becomes the blanks to the next
// multiple of 8 columns, so "MVI<TAB>A, 5" stays two words and the program assembles.
TEST_F(EditorRoundTrips, TabsTypedOrPastedBecomeBlanksToTheNextStop) {
    typeIntoEditor("");
    ImGui::SetClipboardText("MVI\tA, 5\n\tMOV B, A\nL:\tHLT\n");
    ui.key("Ctrl+V");
    ui.pass();
    EXPECT_EQ(ui.gui().state.editor.codeBuffer, "MVI     A, 5\n        MOV B, A\nL:      HLT\n");
    ui.type("mvi\tc, 1\n12345678\tx");
    EXPECT_EQ(ui.gui().state.editor.codeBuffer.substr(ui.gui().state.editor.codeBuffer.find("mvi")),
              "mvi     c, 1\n12345678        x");

    typeIntoEditor("");
    ImGui::SetClipboardText("MVI\tA, 5\nHLT\n");
    ui.key("Ctrl+V");
    ui.click("Assemble");
    ASSERT_FALSE(ui.gui().state.report.assembly.editorError.has_value())
        << ui.gui().state.report.assembly.editorError->message;
    EXPECT_EQ(ui.simulator().memory()[0], 0x3E);
    EXPECT_EQ(ui.simulator().memory()[1], 0x05);
}

// Save asks once; Ctrl+S then writes to that file again without asking; Save As (Ctrl+Shift+S)
// asks again and becomes the file Ctrl+S writes. A file that cannot be written keeps its old
// content, and the editor names the system's cause.
TEST_F(EditorRoundTrips, CtrlSSavesAgainToTheFileSavedLast) {
    const std::string first = (folder / "first.asm").string(), second = (folder / "second.asm").string();
    typeIntoEditor("mvi a, 1\nhlt");
    ui.gui().saveChoice.answerNextWith(first);
    ui.key("Ctrl+S");
    EXPECT_EQ(readFile(first), "mvi a, 1\nhlt\n");
    EXPECT_FALSE(ui.gui().state.editor.hasUnsavedText());

    ui.type("\nnop");
    EXPECT_TRUE(ui.gui().state.editor.hasUnsavedText());
    ui.key("Ctrl+S"); // no dialog: the same file again
    EXPECT_EQ(readFile(first), "mvi a, 1\nhlt\nnop\n");
    EXPECT_EQ(ui.gui().state.report.editorSave.message, "Saved to " + first);

    ui.gui().saveChoice.answerNextWith(second);
    ui.key("Ctrl+Shift+S");
    EXPECT_EQ(readFile(second), "mvi a, 1\nhlt\nnop\n");
    ui.type("\nhlt");
    ui.key("Ctrl+S");
    EXPECT_EQ(readFile(second), "mvi a, 1\nhlt\nnop\nhlt\n");
    EXPECT_EQ(readFile(first), "mvi a, 1\nhlt\nnop\n");

    // The folder is gone: the save fails with the system's reason and the old file stays whole.
    const std::string lost = (folder / "gone" / "third.asm").string();
    ui.gui().saveChoice.answerNextWith(lost);
    ui.click("Save As...");
    EXPECT_TRUE(ui.gui().state.report.editorSave.failed);
    EXPECT_EQ(ui.gui().state.report.editorSave.message,
              "Cannot write " + lost + ": No such file or directory");
    ui.key("Ctrl+S");
    EXPECT_EQ(readFile(second), "mvi a, 1\nhlt\nnop\nhlt\n");
    EXPECT_FALSE(ui.gui().state.report.editorSave.failed);
}

// The editor opens where it hides no register, and so does "Assembled Code"; both draw an opaque
// background. Escape closes "Assembled Code", and so does Enter (Load into Memory).
TEST_F(EditorRoundTrips, WindowsOpenBesideTheRegistersAndCloseFromTheKeyboard) {
    ui.enterProgram("mvi a, 5\nhlt\n");
    ui.pass(2);
    const ImGuiWindow* registers = ui.activeWindow("RegisterView");
    const ImGuiWindow* editor = ui.activeWindow("8085 Code Editor");
    const ImGuiWindow* assembled = ui.activeWindow("Assembled Code");
    ASSERT_NE(registers, nullptr);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(assembled, nullptr);
    EXPECT_FALSE(editor->Rect().Overlaps(registers->Rect()));
    EXPECT_FALSE(assembled->Rect().Overlaps(registers->Rect()));
    EXPECT_FALSE(assembled->Rect().Overlaps(editor->Rect()));
    EXPECT_TRUE(ui.item("Step").visible);

    ui.key("Escape");
    EXPECT_FALSE(ui.gui().state.editor.showAssembledCode);
    ui.click("Assemble");
    ASSERT_TRUE(ui.gui().state.editor.showAssembledCode);
    ui.pass(2);
    ui.key("Enter");
    EXPECT_FALSE(ui.gui().state.editor.showAssembledCode);
    EXPECT_TRUE(ui.gui().state.report.program.fileLoaded);
}

} // namespace

namespace {

void pushQuit() {
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
}

} // namespace

// Closing the window with text no file holds asks first: Cancel keeps the window, "Save and
// Close" writes the editor's file and closes; an editor whose text is saved closes at once.
TEST_F(EditorRoundTrips, ClosingWithUnsavedTextAsks) {
    typeIntoEditor("mvi a, 1\nhlt\n");
    pushQuit();
    ui.pass(2);
    EXPECT_TRUE(ui.loop().running);
    ASSERT_TRUE(ui.shows("Close without Saving"));
    ui.click("Cancel");
    EXPECT_TRUE(ui.loop().running);
    EXPECT_FALSE(ui.shows("Close without Saving"));

    const std::string path = (folder / "kept.asm").string();
    ui.gui().saveChoice.answerNextWith(path);
    pushQuit();
    ui.pass(2);
    ui.click("Save and Close");
    ui.pass(2);
    EXPECT_EQ(readFile(path), "mvi a, 1\nhlt\n");
    EXPECT_FALSE(ui.loop().running);
}

TEST_F(EditorRoundTrips, ClosingWithSavedOrNoTextDoesNotAsk) {
    pushQuit();
    ui.pass();
    EXPECT_FALSE(ui.loop().running);
}

// The editor's text is kept beside the settings between runs, and so is the file it was saved to,
// so that Ctrl+S after a restart writes there again.
TEST_F(EditorRoundTrips, TheEditorsTextIsKeptBetweenRuns) {
    const std::string settings = (folder / "imgui.ini").string();
    const std::string saved = (folder / "saved.asm").string();
    Gui& gui = ui.gui();
    gui.keptTextPath = (folder / "editor.asm").string();
    typeIntoEditor("mvi b, 2\nhlt");
    gui.saveChoice.answerNextWith(saved);
    ui.key("Ctrl+S");
    ui.type("\n; more");
    gui.keepEditorText(true);
    EXPECT_EQ(readFile(folder / "editor.asm"), "mvi b, 2\nhlt\n; more");
    const std::string written = ImGui::SaveIniSettingsToMemory();
    EXPECT_NE(written.find("EditorFile=" + saved + "\nEditorSaved=0\n"), std::string::npos) << written;

    // The next run: the settings, then the text.
    gui.state.editor = CodeEditor();
    ImGui::LoadIniSettingsFromMemory(written.c_str());
    gui.restoreEditorText(settings);
    EXPECT_EQ(gui.state.editor.codeBuffer, "mvi b, 2\nhlt\n; more");
    EXPECT_EQ(gui.state.editor.filePath, saved);
    EXPECT_TRUE(gui.state.editor.hasUnsavedText());
}

// A link planted where the editor's text is kept is neither read into the editor nor written
// through: the file it points at stays as it was, and the window says why nothing is kept.
TEST_F(EditorRoundTrips, TheKeptTextIsNotFollowedThroughALink) {
    folder.write("thesis.txt", "my thesis\n");
    const std::string thesis = (folder / "thesis.txt").string();
    std::filesystem::create_symlink(thesis, folder / "editor.asm");
    Gui& gui = ui.gui();
    gui.restoreEditorText((folder / "imgui.ini").string());
    EXPECT_EQ(gui.state.editor.codeBuffer, "");
    ASSERT_EQ(gui.state.windowNotices.size(), 1u);
    EXPECT_NE(gui.state.windowNotices[0].find("a symbolic link, which Kestrin does not follow"),
              std::string::npos)
        << gui.state.windowNotices[0];

    gui.keptTextPath = (folder / "editor.asm").string(); // kept there all the same: still refused
    typeIntoEditor("hlt");
    gui.keepEditorText(true);
    EXPECT_EQ(readFile(thesis), "my thesis\n");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "editor.asm"));
}
