// The real window, headless: widgets found by their labels and worked with the mouse and the
// keyboard, one pass of the main loop per input event. Play's clock runs at 60 passes a second.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

using Lines = std::vector<std::string>;

class GuiScenario : public ::testing::Test {
  protected:
    ~GuiScenario() override {
        for (const std::string& path : files)
            std::filesystem::remove(path);
    }

    void enterProgram(const std::string& text) { ui.enterProgram(text); }

    // Writes a file in the temporary folder and answers the next open-file dialog with it.
    std::string writeFile(const std::string& name, const std::string& text) {
        const std::string path = tempPath(name);
        std::ofstream(path) << text;
        files.push_back(path);
        return path;
    }

    void loadFile(const std::string& path) {
        ui.gui().fileChoice.answerNextWith(path);
        ui.click("Load File");
    }

    void runUntilHalted() {
        for (int pass = 0; pass < 100 && !ui.simulator().isHalted(); ++pass)
            ui.pass();
        ASSERT_TRUE(ui.simulator().isHalted());
    }

    Lines listed() {
        Lines lines;
        for (const ListedLine& line : ui.gui().state.report.program.fileLines)
            lines.push_back(line.text);
        return lines;
    }

    StreamCapture capture;
    GuiHarness ui;
    std::vector<std::string> files;
};

TEST_F(GuiScenario, TypeAssembleAndPlayUntilHlt) {
    ui.click("Open Code Editor");
    ui.click("##sourcecode");
    ui.type("; add two numbers\nmvi a, 5\nmvi b, 7\n\nadd b\nhlt\n");
    ui.click("Assemble");

    // Loaded at once, listed, paused at the start; the "Assembled Code" window lists the lines.
    const Lines collected{"MVI A, 5", "MVI B, 7", "ADD B", "HLT"};
    EXPECT_EQ(ui.gui().state.report.assembly.assembledLines,
              (Lines{"0000  3E 05      MVI A, 5", "0002  06 07      MVI B, 7", "0004  80         ADD B",
                     "0005  76         HLT", "Total size: 6 bytes"}));
    EXPECT_EQ(ui.gui().state.report.assembly.assembledInstructions, 4);
    EXPECT_EQ(listed(), collected);
    EXPECT_EQ(ui.gui().state.report.program.fileLines[2].number, 5);
    EXPECT_EQ(ui.simulator().memory()[0], 0x3E); // MVI A
    EXPECT_EQ(ui.simulator().pc, 0);
    EXPECT_TRUE(ui.shows("Play"));
    ui.click("Load into Memory");
    EXPECT_FALSE(ui.shows("Load into Memory"));
    EXPECT_EQ(listed(), collected);

    ui.click("Play");
    EXPECT_TRUE(ui.shows("Pause"));
    runUntilHalted();
    ui.pass();
    EXPECT_EQ(ui.simulator().a, 12);
    EXPECT_EQ(ui.simulator().pc, 6);
    EXPECT_TRUE(ui.shows("Play"));                           // running stopped at the HLT
    EXPECT_EQ(ui.gui().state.report.program.currentLine, 3); // the HLT's line stays marked
    EXPECT_EQ(ui.loop().steps, 4u);

    // While halted, Play, Step and Execute All execute nothing.
    for (const char* button : {"Play", "Step", "Execute All"})
        ui.click(button);
    EXPECT_EQ(ui.loop().steps, 4u);
    ui.click("Reload");
    EXPECT_EQ(ui.simulator().pc, 0);
    EXPECT_FALSE(ui.simulator().isHalted());
    EXPECT_EQ(listed(), collected);

    ui.screenshot(KESTRIN_BINARY_DIR "/kestrin_window.bmp");
    EXPECT_GT(std::filesystem::file_size(KESTRIN_BINARY_DIR "/kestrin_window.bmp"), 1280u * 720u);
}

// Assembling again with a program loaded replaces it: what is listed is what Step runs.
TEST_F(GuiScenario, AssembleAgainReplacesTheRunningProgram) {
    enterProgram("mvi a, 1\njmp 0\n");
    ui.click("Play");
    ui.pass(5);
    enterProgram("mvi b, 9\nhlt\n");
    EXPECT_EQ(listed(), (Lines{"MVI B, 9", "HLT"}));
    EXPECT_TRUE(ui.gui().state.report.runState.paused);
    EXPECT_EQ(ui.simulator().pc, 0);
    EXPECT_EQ(ui.simulator().a, 0);
    ui.click("Step");
    EXPECT_EQ(ui.simulator().b, 9);
}

// A typo names its line and leaves the loaded program listed and runnable, and the text kept.
TEST_F(GuiScenario, TypoKeepsTheLoadedProgramAndTheText) {
    enterProgram("mvi a, 1\nhlt\n");
    const std::string typo = "mvi a, 1\nmvi q, 2\nhlt\n";
    enterProgram(typo);
    EXPECT_EQ(ui.gui().state.editor.codeBuffer, typo);
    ASSERT_TRUE(ui.gui().state.report.assembly.editorError.has_value());
    EXPECT_EQ(ui.gui().state.report.assembly.editorError->lineNumber, 2);
    EXPECT_FALSE(ui.shows("Load into Memory"));
    EXPECT_EQ(listed(), (Lines{"MVI A, 1", "HLT"}));
    ui.pass(2);
    // The failing line is selected in the editor.
    const ImGuiInputTextState* field = ImGui::GetInputTextState(ui.item("##sourcecode").id);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetSelectionStart(), 9);
    EXPECT_EQ(field->GetSelectionEnd(), 17);
    ui.screenshot(KESTRIN_BINARY_DIR "/kestrin_editor_error.bmp");

    ui.click("Play");
    runUntilHalted();
    EXPECT_EQ(ui.simulator().a, 1);

    enterProgram("mvi a, 1\nmvi b, 2\nhlt\n");
    EXPECT_FALSE(ui.gui().state.report.assembly.editorError.has_value());
    EXPECT_EQ(listed().size(), 3u);
}

TEST_F(GuiScenario, StepExecutesExactlyOneAndPausesARunningProgram) {
    enterProgram("mvi a, 1\ninr a\ninr a\njmp 2\n");
    ui.click("Step");
    EXPECT_EQ(ui.loop().steps, 1u);
    ui.pass(5);
    EXPECT_EQ(ui.loop().steps, 1u);
    ui.click("Play");
    ui.click("Step");
    const std::uint64_t afterStep = ui.loop().steps;
    EXPECT_TRUE(ui.gui().state.report.runState.paused);
    EXPECT_TRUE(ui.shows("Play"));
    ui.pass(5);
    EXPECT_EQ(ui.loop().steps, afterStep);
}

// The keyboard way: Ctrl+Enter assembles from the editor, F10 steps, F5 plays and pauses.
TEST_F(GuiScenario, KeysAssembleStepPlayAndPause) {
    ui.click("Open Code Editor");
    ui.click("##sourcecode");
    ui.type("mvi a, 1\nloop:\ninr a\njmp loop");
    ui.key("Ctrl+Enter");
    ui.pass();
    ASSERT_TRUE(ui.gui().state.report.program.fileLoaded);
    EXPECT_EQ(ui.gui().state.editor.codeBuffer, "mvi a, 1\nloop:\ninr a\njmp loop"); // no line feed typed
    ui.key("F10");
    EXPECT_EQ(ui.loop().steps, 1u);
    ui.key("F5");
    EXPECT_FALSE(ui.gui().state.report.runState.paused);
    ui.key("F5");
    EXPECT_TRUE(ui.gui().state.report.runState.paused);
}

// A delay loop of about 4,000 instructions ends within a few frames.
TEST_F(GuiScenario, ExecuteAllRunsAtFullSpeed) {
    enterProgram("mvi b, 0\nmvi c, 4\nloop:\ndcr b\njnz loop\ndcr c\njnz loop\nhlt\n");
    ui.click("Execute All");
    for (int pass = 0; pass < 60 && !ui.simulator().isHalted(); ++pass)
        ui.pass();
    EXPECT_TRUE(ui.simulator().isHalted());
    EXPECT_GT(ui.loop().steps, 2000u);
    ui.pass();
    EXPECT_TRUE(ui.shows("Execute All"));
    EXPECT_TRUE(ui.shows("Play"));
}

// The Speed control sits beside Play and moves in steps: dragged to the far right it runs at full
// speed, to the far left at one a second.
TEST_F(GuiScenario, SpeedControlBesidePlay) {
    const RecordedItem play = ui.item("Play"), speed = ui.item("Speed");
    EXPECT_EQ(play.rect.Min.y, speed.rect.Min.y);
    EXPECT_EQ(ui.gui().state.controls.speed, 60);
    enterProgram("loop:\ninr a\njmp loop\n");
    ui.drag("Speed", 2000.0f);
    EXPECT_EQ(ui.gui().state.controls.speed, RunControls::FULL_SPEED);
    ui.click("Play");
    const std::uint64_t before = ui.loop().steps;
    ui.pass(6);
    EXPECT_GT(ui.loop().steps - before, 10'000u);
    EXPECT_GE(ui.gui().state.report.run.runInstructions, ui.loop().steps - before);
    ui.click("Pause");

    ui.drag("Speed", -4000.0f);
    EXPECT_EQ(ui.gui().state.controls.speed, 1);
    // Above 1,000 a second the steps are 10k, 100k and 1M before full speed.
    const auto last = std::end(RunControls::SPEED_STEPS);
    EXPECT_EQ(std::vector<int>(last - 5, last), (std::vector<int>{1'000, 10'000, 100'000, 1'000'000, 0}));
}

// Load File is there with a program loaded; the chosen file replaces the program in the pass
// that takes the dialog's answer.
TEST_F(GuiScenario, LoadFileIsAlwaysReachableAndReplacesTheProgram) {
    enterProgram("mvi a, 1\nhlt\n");
    const std::string path = writeFile("gui_program.asm", "START:\nMVI A, 9\nHLT\n");
    ASSERT_TRUE(ui.shows("Load into Memory"));
    loadFile(path);
    EXPECT_EQ(listed(), (Lines{"START:", "MVI A, 9", "HLT"}));
    EXPECT_FALSE(ui.shows("Load into Memory")); // the editor's program is gone, and its window
    EXPECT_EQ(ui.gui().state.report.program.currentLine, 1);
    ui.click("Play");
    runUntilHalted();
    EXPECT_EQ(ui.simulator().a, 9);

    // Edited in another editor, Reload picks it up.
    std::ofstream(path) << "MVI A, 7\nHLT\n";
    ui.click("Reload");
    ui.click("Play");
    runUntilHalted();
    EXPECT_EQ(ui.simulator().a, 7);
    EXPECT_EQ(listed(), (Lines{"MVI A, 7", "HLT"}));
}

TEST_F(GuiScenario, FileThatDoesNotAssembleKeepsTheLoadedProgram) {
    enterProgram("mvi a, 1\nhlt\n");
    loadFile(writeFile("gui_bad.asm", "NOP\nMVI A, FOO\n"));
    EXPECT_TRUE(ui.loop().running);
    EXPECT_TRUE(ui.gui().state.report.program.fileLoaded);
    ASSERT_TRUE(ui.gui().state.report.program.fileLoadError.has_value());
    EXPECT_EQ(ui.gui().state.report.program.fileLoadError->lineNumber, 2);
    EXPECT_EQ(listed(), (Lines{"MVI A, 1", "HLT"}));
    ui.click("Step");
    EXPECT_EQ(ui.loop().steps, 1u);
    EXPECT_TRUE(ui.shows("Load File"));
}

TEST_F(GuiScenario, ResetUnloadsAndNothingRunsUntilALoad) {
    enterProgram("nop\nhlt\n");
    ui.click("Reset");
    EXPECT_FALSE(ui.gui().state.report.program.fileLoaded);
    EXPECT_TRUE(listed().empty());
    ui.click("Play");
    ui.click("Step");
    ui.pass(3);
    EXPECT_EQ(ui.loop().steps, 0u);
    EXPECT_EQ(ui.simulator().memory()[1], 0x76); // memory keeps its bytes
    EXPECT_TRUE(ui.item("Load File").visible);
}

// The File View scrolls freely and follows the marked line only when the program counter moves.
TEST_F(GuiScenario, FileViewScrollsFreelyAndFollowsThePc) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "NOP\n";
    loadFile(writeFile("long_program.asm", text + "HLT\n"));
    ASSERT_TRUE(ui.gui().state.report.program.fileLoaded);
    const ImGuiWindow* list = ui.activeWindow("FileContentChild");
    ASSERT_NE(list, nullptr);
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();

    // Wheel down over the list: it stays where the user put it.
    ImGui::GetIO().AddMousePosEvent(list->InnerRect.GetCenter().x, list->InnerRect.GetCenter().y);
    for (int i = 0; i < 10; ++i) {
        ImGui::GetIO().AddMouseWheelEvent(0, -5);
        ui.pass();
    }
    ui.pass(3);
    const float scrolled = list->Scroll.y;
    EXPECT_GT(scrolled, 20 * lineHeight);
    ui.pass(5);
    EXPECT_EQ(list->Scroll.y, scrolled);

    // The program counter moves: the marked line comes back into the middle.
    ui.simulator().pc = 200;
    ui.pass(3);
    EXPECT_EQ(ui.gui().state.report.program.currentLine, 200);
    const float visibleCentre = list->Scroll.y + list->InnerRect.GetHeight() / 2;
    EXPECT_NEAR(200 * lineHeight, visibleCentre, 2 * lineHeight);
}

// A 200-line program: the "Assembled Code" window stays inside the application window, scrolls
// its list, and leaves Play and Step uncovered.
TEST_F(GuiScenario, AssembledCodeWindowStaysInsideAndLeavesTheControlsFree) {
    ui.click("Open Code Editor");
    for (int i = 0; i < 200; ++i)
        ui.gui().state.editor.codeBuffer += "inr a\n";
    ui.click("Assemble");
    ASSERT_TRUE(ui.shows("Load into Memory"));
    const ImGuiWindow* assembled = ui.activeWindow("Assembled Code");
    ASSERT_NE(assembled, nullptr);
    EXPECT_LE(assembled->Rect().Max.y, ImGui::GetIO().DisplaySize.y);
    EXPECT_LE(assembled->Size.y, ImGui::GetIO().DisplaySize.y);
    ui.click("Step");
    ui.click("Play");
    EXPECT_FALSE(ui.gui().state.report.runState.paused);
}

// The editor takes far more than the 4 KB of old, up to 1 MB; a paste beyond is refused, and says so.
TEST_F(GuiScenario, EditorTakesLongTextAndRefusesAPastePastOneMegabyte) {
    static std::string clipboard;
    ImGuiPlatformIO& platform = ImGui::GetPlatformIO();
    platform.Platform_GetClipboardTextFn = [](ImGuiContext*) { return clipboard.c_str(); };
    ui.click("Open Code Editor");
    ui.click("##sourcecode");

    std::string program;
    while (program.size() < 100'000)
        program += "INR A\n";
    clipboard = program + "HLT\n";
    ui.key("Ctrl+V");
    EXPECT_EQ(ui.gui().state.editor.codeBuffer, clipboard);
    EXPECT_FALSE(ui.gui().state.editor.editorPasteRefused);

    clipboard = std::string(CodeEditor::MAX_CODE_LENGTH, 'x');
    ui.key("Ctrl+V");
    EXPECT_TRUE(ui.gui().state.editor.editorPasteRefused);
    EXPECT_EQ(ui.gui().state.editor.codeBuffer, program + "HLT\n");

    ui.click("Assemble");
    EXPECT_TRUE(ui.gui().state.report.program.fileLoaded);
    EXPECT_EQ(ui.gui().state.report.program.fileLines.size(), program.size() / 6 + 1);
}

// The window is resizable: the main window follows its size, and the editor stays inside it.
TEST_F(GuiScenario, PanelsFollowTheWindowSize) {
    ui.click("Open Code Editor");
    SDL_SetWindowSize(&ui.gui().window, 1600, 900);
    ui.pass(3);
    const ImGuiWindow* main = ui.activeWindow("Kestrin");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Size.x, 1600);
    EXPECT_EQ(main->Size.y, 900);
    SDL_SetWindowSize(&ui.gui().window, 900, 600);
    ui.pass(3);
    EXPECT_EQ(main->Size.x, 900);
    const ImGuiWindow* editor = ui.activeWindow("8085 Code Editor");
    ASSERT_NE(editor, nullptr);
    EXPECT_LE(editor->Rect().Max.x, 900);
    ui.click("Assemble"); // still reachable
    EXPECT_TRUE(ui.gui().state.report.assembly.editorError.has_value());
}

TEST_F(GuiScenario, ClosingTheWindowWhileRunningStillExecutesThatPass) {
    enterProgram("inr a\njmp 0\n");
    ui.gui().state.editor.savedText = ui.gui().state.editor.codeBuffer; // as if saved: closing does not ask
    ui.click("Play");
    const std::uint64_t before = ui.loop().steps;
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
    ui.pass();
    EXPECT_FALSE(ui.loop().running);
    EXPECT_EQ(ui.loop().steps, before + 1);
}

TEST_F(GuiScenario, EmptyEditorErrorIsGoneWhenTheEditorIsOpenedAgain) {
    ui.click("Open Code Editor");
    ui.click("Assemble");
    ASSERT_TRUE(ui.gui().state.report.assembly.editorError.has_value());
    EXPECT_EQ(ui.gui().state.report.assembly.editorError->message, "No valid instructions found");
    EXPECT_FALSE(ui.shows("Load into Memory"));
    ui.click("Close Code Editor");
    EXPECT_FALSE(ui.shows("Assemble"));
    ui.click("Open Code Editor");
    EXPECT_FALSE(ui.gui().state.editor.showsError(ui.gui().state.report.assembly));
    EXPECT_FALSE(ui.gui().state.report.program.fileLoaded);
}

// Clicking the main window must not bury the editor behind it: its buttons still take clicks.
TEST_F(GuiScenario, EditorStaysUsableAfterTheMainWindowIsClicked) {
    ui.click("Open Code Editor");
    ui.click("##sourcecode");
    ui.type("hlt\n");
    ui.click("Reset");
    ui.click("Assemble");
    EXPECT_EQ(ui.gui().state.report.assembly.assembledLines,
              (Lines{"0000  76         HLT", "Total size: 1 byte"}));
}

// A click goes where the user's would: a widget under another window cannot be pressed.
TEST_F(GuiScenario, WidgetCoveredByAnotherWindowCannotBeClicked) {
    ui.click("Open Code Editor");
    const ImVec2 play = ui.item("Play").rect.Min;
    ImGui::SetWindowPos("8085 Code Editor", ImVec2(play.x - 10, play.y - 10));
    ui.pass(2);
    try {
        ui.windowDriver().click("Play");
        ADD_FAILURE() << "a covered widget was clicked";
    } catch (const DriverError& error) {
        EXPECT_STREQ(error.what(), "\"Play\" is covered by the window \"8085 Code Editor\"");
    }
}

TEST(FileChoice, AnswerFromAnotherThreadOrAfterTheWindowIsGone) {
    const char* const chosen[] = {"/tmp/program.asm", nullptr};
    void* lateToken = nullptr;
    {
        FileChoice choice;
        void* token = choice.beginAsking();
        EXPECT_EQ(choice.beginAsking(), nullptr); // one dialog at a time
        std::thread([token, &chosen] { FileChoice::answer(token, chosen, 0); }).join();
        EXPECT_EQ(choice.take(), "/tmp/program.asm");
        EXPECT_EQ(choice.take(), std::nullopt);
        const char* const cancelled[] = {nullptr};
        FileChoice::answer(choice.beginAsking(), cancelled, -1);
        EXPECT_EQ(choice.take(), std::nullopt);
        lateToken = choice.beginAsking();
    }
    FileChoice::answer(lateToken, chosen, 0); // nobody is waiting any more; nothing breaks
}

// Addresses outside 0..FFFF become 0; the value field writes straight into memory, unnarrated.
TEST_F(GuiScenario, MemoryEditorAddressRuleAndDragWrite) {
    Gui& gui = ui.gui();
    ui.click("##Memory Location: ");
    ui.type("FFFF\n");
    EXPECT_EQ(gui.state.memoryPanel.memoryAddress, 0xFFFF);
    ui.click("+");
    EXPECT_EQ(gui.state.memoryPanel.memoryAddress, 0);
    ui.click("-");
    EXPECT_EQ(gui.state.memoryPanel.memoryAddress, 0);
    ui.click("+");
    EXPECT_EQ(gui.state.memoryPanel.memoryAddress, 1);

    ui.click("##Memory Location: ");
    ui.type("FFFFFFFF\n");
    EXPECT_EQ(gui.state.memoryPanel.memoryAddress, 0);

    ui.click("##Memory Location: ");
    ui.type("2000\n");
    ASSERT_EQ(gui.state.memoryPanel.memoryAddress, 0x2000);
    capture.clear();
    ui.drag("##Memory Input", 40.0f);
    const std::uint8_t dragged = ui.simulator().memory()[0x2000];
    EXPECT_GT(dragged, 0);
    EXPECT_EQ(ui.simulator().memory()[0x1FFF], 0);
    EXPECT_EQ(ui.simulator().memory()[0x2001], 0);
    EXPECT_TRUE(capture.stdoutText().empty());

    // Dragged far past either end, the byte stops at FF or 00.
    ui.drag("##Memory Input", 400.0f);
    EXPECT_EQ(ui.simulator().memory()[0x2000], 0xFF);
    ui.drag("##Memory Input", -400.0f);
    EXPECT_EQ(ui.simulator().memory()[0x2000], 0x00);
    ui.drag("##Memory Input", 40.0f);
    ASSERT_EQ(ui.simulator().memory()[0x2000], dragged);

    // A program reads it, and assembling keeps memory outside the program.
    enterProgram("lda 2000h\nhlt\n");
    ui.click("Step");
    EXPECT_EQ(ui.simulator().a, dragged);
}

} // namespace
