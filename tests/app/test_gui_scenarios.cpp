// The real window, headless: widgets found by their labels and worked with the mouse and the
// keyboard, one pass of the main loop per input event.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/gui_harness.h"
#include "tests/app/temp_file.h"
#include "tests/stream_capture.h"

namespace {

using Lines = std::vector<std::string>;

class GuiScenario : public ::testing::Test {
  protected:
    // Types the program into the code editor, assembles it and puts its lines on show.
    void enterProgram(const std::string& text) {
        ui.click("Open Code Editor");
        ui.click("##sourcecode");
        ui.type(text);
        ui.click("Assemble");
        ASSERT_TRUE(ui.shows("Load into Memory"));
        ui.click("Load into Memory");
    }

    void runUntilHalted() {
        for (int pass = 0; pass < 100 && !ui.simulator().isHalted(); ++pass)
            ui.pass();
        ASSERT_TRUE(ui.simulator().isHalted());
    }

    StreamCapture capture;
    GuiHarness ui;
};

TEST_F(GuiScenario, TypeAssembleLoadAndPlayUntilHlt) {
    ui.click("Open Code Editor");
    ui.click("##sourcecode");
    ui.type("; add two numbers\nmvi a, 5\nmvi b, 7\n\nadd b\nhlt\n");
    ui.click("Assemble");

    // The "Assembled Code" window lists the collected lines, and the next pass has loaded them.
    const Lines collected{"MVI A, 5", "MVI B, 7", "ADD B", "HLT"};
    EXPECT_EQ(ui.gui().assembledLines, collected);
    EXPECT_TRUE(ui.shows("Load into Memory"));
    EXPECT_TRUE(ui.loop().programLoaded);
    EXPECT_EQ(ui.simulator().memory()[0], 0x3E); // MVI A

    ui.click("Load into Memory");
    EXPECT_FALSE(ui.shows("Load into Memory"));
    EXPECT_EQ(ui.gui().fileLines, collected);
    EXPECT_FALSE(ui.shows("Load File"));
    EXPECT_EQ(ui.simulator().pc, 0); // paused until Play

    ui.click("Play");
    runUntilHalted();
    const kestrin& machine = ui.simulator();
    EXPECT_EQ(machine.a, 12);
    EXPECT_EQ(machine.b, 7);
    EXPECT_EQ(machine.pc, 6);
    EXPECT_TRUE(ui.shows("Pause"));
    EXPECT_EQ(ui.gui().currentLine, GuiState::NO_LINE); // one past the HLT

    ui.screenshot(KESTRIN_BINARY_DIR "/kestrin_window.bmp");
    EXPECT_GT(std::filesystem::file_size(KESTRIN_BINARY_DIR "/kestrin_window.bmp"), 1280u * 720u);
}

TEST_F(GuiScenario, StepWhilePausedExecutesExactlyOneInstruction) {
    enterProgram("mvi a, 1\ninr a\nhlt\n");
    ui.click("Step");
    EXPECT_EQ(ui.simulator().pc, 2);
    EXPECT_EQ(ui.simulator().a, 1);
    ui.pass(5);
    EXPECT_EQ(ui.simulator().pc, 2);
    EXPECT_TRUE(ui.gui().paused);
    EXPECT_TRUE(ui.shows("Play"));
    ui.click("Step");
    EXPECT_EQ(ui.simulator().a, 2);
    EXPECT_EQ(ui.simulator().pc, 3);
}

// Clicking the main window must not bury the editor behind it: its buttons still take clicks.
TEST_F(GuiScenario, EditorStaysUsableAfterTheMainWindowIsClicked) {
    ui.click("Open Code Editor");
    ui.click("##sourcecode");
    ui.type("hlt\n");
    ui.click("Step");
    ui.click("Assemble");
    EXPECT_EQ(ui.gui().assembledLines, Lines{"HLT"});
    EXPECT_TRUE(ui.shows("Load into Memory"));
}

TEST_F(GuiScenario, ClosingTheWindowWhileRunningStillExecutesThatPass) {
    enterProgram("inr a\njmp 0\n");
    ui.click("Play");
    const std::uint16_t before = ui.simulator().pc;
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
    ui.pass();
    EXPECT_FALSE(ui.loop().running);
    EXPECT_NE(ui.simulator().pc, before);
}

TEST_F(GuiScenario, EditorTypoShowsTheErrorAndKeepsWindowAndText) {
    const std::string text = "mvi a, 1\nmvi q, 2\nhlt\n";
    ui.click("Open Code Editor");
    ui.click("##sourcecode");
    ui.type(text);
    ui.click("Assemble");
    ui.pass(3);

    EXPECT_TRUE(ui.loop().running);
    EXPECT_FALSE(ui.loop().programLoaded);
    EXPECT_TRUE(ui.gui().showCodeEditor);
    EXPECT_TRUE(ui.shows("Assemble"));
    EXPECT_FALSE(ui.shows("Load into Memory"));
    EXPECT_EQ(std::string(ui.gui().codeBuffer.data()), text);
    EXPECT_EQ(ui.gui().editorLoadError.rfind("in line: MVI Q, 2"), ui.gui().editorLoadError.find('\n') + 1);
    EXPECT_NE(capture.stderrText().find("Error in line: MVI Q, 2\n"), std::string::npos);
    ui.screenshot(KESTRIN_BINARY_DIR "/kestrin_editor_error.bmp");

    // Mending the line and assembling again loads the program.
    ui.click("##sourcecode");
    ui.pressKey(ImGuiKey_A, ImGuiMod_Ctrl);
    ui.type("mvi a, 1\nmvi b, 2\nhlt\n");
    ui.click("Assemble");
    EXPECT_TRUE(ui.loop().programLoaded);
    EXPECT_TRUE(ui.gui().editorLoadError.empty());
}

TEST_F(GuiScenario, EmptyEditorErrorIsGoneWhenTheEditorIsOpenedAgain) {
    ui.click("Open Code Editor");
    ui.click("Assemble");
    EXPECT_TRUE(ui.gui().assembleError);
    EXPECT_EQ(ui.gui().errorMessage, "No valid instructions found");
    EXPECT_FALSE(ui.shows("Load into Memory"));
    ui.click("Close Code Editor");
    EXPECT_FALSE(ui.shows("Assemble"));
    ui.click("Open Code Editor");
    EXPECT_FALSE(ui.gui().assembleError);
    EXPECT_FALSE(ui.loop().programLoaded);
}

TEST_F(GuiScenario, ResetEmptiesTheFileViewAndOffersLoadFile) {
    enterProgram("nop\nhlt\n");
    EXPECT_FALSE(ui.shows("Load File"));
    ui.click("Reset");
    EXPECT_TRUE(ui.gui().fileLines.empty());
    EXPECT_TRUE(ui.shows("Load File"));
    EXPECT_TRUE(ui.shows("Play"));
    ui.pass();
    EXPECT_TRUE(ui.loop().programLoaded);               // the editor's lines are loaded again...
    EXPECT_EQ(ui.gui().currentLine, GuiState::NO_LINE); // ...but none are on show
}

// The dialog's answer may come from another thread; the File View takes it on its next frame.
TEST_F(GuiScenario, ChosenFileIsListedAndLoadedCancelChangesNothing) {
    FileChoice& dialog = ui.gui().fileChoice;
    void* token = dialog.beginAsking();
    EXPECT_TRUE(dialog.isAsking());
    EXPECT_EQ(dialog.beginAsking(), nullptr); // one dialog at a time
    const char* const cancelled[] = {nullptr};
    FileChoice::answer(token, cancelled, -1);
    EXPECT_FALSE(dialog.isAsking());
    ui.pass(2);
    EXPECT_FALSE(ui.gui().fileLoaded);
    EXPECT_TRUE(ui.shows("Load File"));

    const std::string path = tempPath("gui_program.asm");
    std::ofstream(path) << "START:\nMVI A, 9\nHLT\n";
    const char* const chosen[] = {path.c_str(), nullptr};
    FileChoice::answer(dialog.beginAsking(), chosen, 0);
    ui.pass(2);
    EXPECT_EQ(ui.gui().fileLines, (Lines{"START:", "MVI A, 9", "HLT"}));
    EXPECT_TRUE(ui.loop().programLoaded);
    EXPECT_FALSE(ui.shows("Load File"));
    EXPECT_EQ(ui.gui().currentLine, 1);
    ui.click("Play");
    runUntilHalted();
    EXPECT_EQ(ui.simulator().a, 9);
    std::filesystem::remove(path);
}

// Only the visible lines of a long file are laid out, yet the marked one sits in the middle.
TEST_F(GuiScenario, LongFileViewKeepsTheMarkedLineCentred) {
    const std::string path = tempPath("long_program.asm");
    {
        std::ofstream file(path);
        for (int i = 0; i < 300; ++i)
            file << "NOP\n";
    }
    const char* const chosen[] = {path.c_str(), nullptr};
    FileChoice::answer(ui.gui().fileChoice.beginAsking(), chosen, 0);
    ui.pass(2);
    ASSERT_TRUE(ui.loop().programLoaded);

    ui.simulator().pc = 200;
    ui.pass(3);
    EXPECT_EQ(ui.gui().lineAt(ui.simulator().pc), 200);
    const ImGuiWindow* list = nullptr;
    for (const ImGuiWindow* window : GImGui->Windows)
        if (std::string(window->Name).find("FileContentChild") != std::string::npos) list = window;
    ASSERT_NE(list, nullptr);
    const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
    const float visibleCentre = list->Scroll.y + list->InnerRect.GetHeight() / 2;
    EXPECT_NEAR(200 * lineHeight, visibleCentre, 2 * lineHeight);
    EXPECT_GT(list->Scroll.y, 150 * lineHeight);
    std::filesystem::remove(path);
}

TEST(FileChoice, AnswerFromAnotherThreadOrAfterTheWindowIsGone) {
    const char* const chosen[] = {"/tmp/program.asm", nullptr};
    void* lateToken = nullptr;
    {
        FileChoice choice;
        void* token = choice.beginAsking();
        std::thread([token, &chosen] { FileChoice::answer(token, chosen, 0); }).join();
        EXPECT_EQ(choice.take(), "/tmp/program.asm");
        EXPECT_EQ(choice.take(), std::nullopt);
        lateToken = choice.beginAsking();
    }
    FileChoice::answer(lateToken, chosen, 0); // nobody is waiting any more; nothing breaks
}

TEST_F(GuiScenario, FileThatDoesNotAssembleIsShownInTheFileViewAndAnotherCanBeChosen) {
    const std::string path = tempPath("gui_bad_program.asm");
    std::ofstream(path) << "MVI A, FOO\n";
    const char* const chosen[] = {path.c_str(), nullptr};
    FileChoice::answer(ui.gui().fileChoice.beginAsking(), chosen, 0);
    ui.pass(3);
    EXPECT_TRUE(ui.loop().running);
    EXPECT_FALSE(ui.loop().programLoaded);
    EXPECT_NE(ui.gui().fileLoadError.find("in line: MVI A, FOO"), std::string::npos);
    EXPECT_EQ(ui.gui().fileLines, Lines{"MVI A, FOO"});
    EXPECT_TRUE(ui.shows("Load File"));
    std::filesystem::remove(path);
}

// Addresses outside 0..FFFF become 0; the value field writes straight into memory, unnarrated.
TEST_F(GuiScenario, MemoryEditorAddressRuleAndDragWrite) {
    Gui& gui = ui.gui();
    ui.click("##Memory Location: ");
    ui.type("FFFF");
    ui.pressKey(ImGuiKey_Enter);
    EXPECT_EQ(gui.memoryAddress, 0xFFFF);
    ui.click("+");
    EXPECT_EQ(gui.memoryAddress, 0);
    ui.click("-");
    EXPECT_EQ(gui.memoryAddress, 0);
    ui.click("+");
    EXPECT_EQ(gui.memoryAddress, 1);

    ui.click("##Memory Location: ");
    ui.type("FFFFFFFF");
    ui.pressKey(ImGuiKey_Enter);
    EXPECT_EQ(gui.memoryAddress, 0);

    ui.click("##Memory Location: ");
    ui.type("2000");
    ui.pressKey(ImGuiKey_Enter);
    ASSERT_EQ(gui.memoryAddress, 0x2000);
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

    // The Memory View shows the byte, and a program reads it.
    enterProgram("lda 2000h\nhlt\n");
    ui.click("Step");
    EXPECT_EQ(ui.simulator().a, dragged);
}

// The marked line moves from instruction to instruction, whatever their sizes.
TEST_F(GuiScenario, MarkedLineFollowsTheInstructionBeingExecuted) {
    enterProgram("lxi h, 2000h\nmvi a, 2\nloop:\ninr a\nsta 2000h\nhlt\n");
    const Lines shown{"LXI H, 2000H", "MVI A, 2", "LOOP:", "INR A", "STA 2000H", "HLT"};
    ASSERT_EQ(ui.gui().fileLines, shown);
    EXPECT_EQ(ui.gui().currentLine, 0);
    const std::uint16_t addresses[] = {3, 5, 6, 9};
    const int lines[] = {1, 3, 4, 5};
    for (int i = 0; i < 4; ++i) {
        ui.click("Step");
        EXPECT_EQ(ui.simulator().pc, addresses[i]);
        EXPECT_EQ(ui.gui().currentLine, lines[i]);
        EXPECT_EQ(ui.gui().lineAt(ui.simulator().pc), lines[i]);
    }
    EXPECT_EQ(ui.simulator().memory()[0x2000], 3);
}

} // namespace
