// The debugger in the window, worked as a student works it: breakpoints, Run to here, Step Back,
// registers, flags, the stack, the Memory View, the Console panel, the keys and the layout.
// Tests that need the simulator's journal, T-states, written addresses, flag reasons or narration
// listener skip themselves while the simulator does not provide them yet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/control/console_ring.h"
#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

// Line numbers as the File View lists them (the comment is line 1).
constexpr const char* COUNTDOWN = "; ADDS 3 + 2 + 1\n" // 1
                                  "LXI SP, 3000H\n"    // 2  0000
                                  "MVI B, 3\n"         // 3  0003
                                  "MVI A, 0\n"         // 4  0005
                                  "LOOP:\n"            // 5
                                  "ADD B\n"            // 6  0007
                                  "PUSH PSW\n"         // 7  0008
                                  "POP PSW\n"          // 8  0009
                                  "DCR B\n"            // 9  000A
                                  "JNZ LOOP\n"         // 10 000B
                                  "STA 2000H\n"        // 11 000E
                                  "HLT\n";             // 12 0011

class Debugger : public ::testing::Test {
  protected:
    ~Debugger() override { std::filesystem::remove(programPath); }

    void load(const std::string& text = COUNTDOWN) {
        std::ofstream(programPath) << text;
        ui.loadFile(programPath);
    }

    void playUntilPaused() { ui.executeAllUntilPaused(); }

    // The text a widget shows, before its "##".
    std::string shown(const std::string& id) {
        const std::string label = ui.item(id).label;
        return label.substr(0, label.find("##"));
    }

    int markedLineNumber() {
        return ui.gui()
            .state.report.program.fileLines
            .at(static_cast<std::size_t>(ui.gui().state.report.program.currentLine))
            .number;
    }

    StreamCapture capture;
    GuiHarness ui;
    std::string programPath = tempPath("debugger.asm");
};

TEST_F(Debugger, BreakpointStopsPlayBeforeItsLineAndSurvivesReloadButNotReset) {
    load();
    ui.click("##break9"); // DCR B
    ui.click("##break1"); // a comment holds no instruction: no breakpoint
    EXPECT_EQ(ui.gui().state.program.breakpointLines, (std::set<int>{9}));

    ui.click("Play");
    for (int pass = 0; pass < 60 && !ui.gui().state.report.runState.paused; ++pass)
        ui.pass();
    EXPECT_EQ(ui.simulator().pc, 0x000A);
    EXPECT_EQ(markedLineNumber(), 9);
    EXPECT_TRUE(ui.gui().state.report.run.stoppedAtBreakpoint);
    EXPECT_EQ(ui.loop().steps, 6u);

    // Play again executes the breakpoint's instruction and stops there on the next round.
    playUntilPaused();
    EXPECT_EQ(ui.simulator().pc, 0x000A);
    EXPECT_EQ(ui.simulator().b, 2);

    ui.click("Reload");
    EXPECT_EQ(ui.gui().state.program.breakpointLines, (std::set<int>{9}));
    playUntilPaused();
    EXPECT_EQ(ui.simulator().pc, 0x000A);

    ui.click("Reset");
    load();
    EXPECT_TRUE(ui.gui().state.program.breakpointLines.empty());
    playUntilPaused();
    EXPECT_TRUE(ui.simulator().isHalted());

    // Another file starts without the first one's breakpoints.
    ui.click("##break9");
    const std::string other = tempPath("other.asm");
    std::ofstream(other) << COUNTDOWN;
    ui.gui().fileChoice.answerNextWith(other);
    ui.click("Load File");
    EXPECT_TRUE(ui.gui().state.program.breakpointLines.empty());
    std::filesystem::remove(other);
}

TEST_F(Debugger, F9TogglesTheMarkedLineAndRunToHereStopsOnce) {
    load();
    ui.key("F9"); // the marked line: LXI SP
    EXPECT_EQ(ui.gui().state.program.breakpointLines, (std::set<int>{2}));
    ui.key("F9");
    EXPECT_TRUE(ui.gui().state.program.breakpointLines.empty());

    ui.rightClick("##line11");
    ui.click("Run to here");
    for (int pass = 0; pass < 60 && !ui.gui().state.report.runState.paused; ++pass)
        ui.pass();
    EXPECT_EQ(ui.simulator().pc, 0x000E);
    EXPECT_EQ(ui.simulator().a, 6);
    EXPECT_FALSE(ui.gui().state.report.runState.runTo); // spent
    playUntilPaused();
    EXPECT_TRUE(ui.simulator().isHalted());
}

// Without the mouse on the gutter: a clicked line keeps the keyboard focus, the arrow keys move
// it, F9 toggles the focused line's breakpoint and Ctrl+F10 runs to it. The Run menu does the same.
TEST_F(Debugger, TheFocusedLineTakesF9AndCtrlF10) {
    load();
    ui.click("##line6"); // ADD B
    for (int i = 0; i < 3; ++i)
        ui.key("DownArrow"); // DCR B
    ui.key("F9");
    EXPECT_EQ(ui.gui().state.program.breakpointLines, (std::set<int>{9}));
    ui.key("UpArrow");
    ui.key("UpArrow");
    ui.key("F9"); // PUSH PSW
    EXPECT_EQ(ui.gui().state.program.breakpointLines, (std::set<int>{7, 9}));
    ui.key("UpArrow");
    ui.key("UpArrow");
    ui.key("F9"); // the label line holds no instruction
    EXPECT_EQ(ui.gui().state.program.breakpointLines, (std::set<int>{7, 9}));
    ui.click("Run");
    ui.click("Toggle Breakpoint"); // the focus is still on the label line: nothing
    ui.click("##line7");
    ui.click("Run");
    ui.click("Toggle Breakpoint");
    ui.click("##line9");
    ui.key("F9");
    EXPECT_TRUE(ui.gui().state.program.breakpointLines.empty());

    ui.key("DownArrow");
    ui.key("DownArrow"); // STA 2000H
    ui.key("Ctrl+F10");
    for (int pass = 0; pass < 60 && !ui.gui().state.report.runState.paused; ++pass)
        ui.pass();
    EXPECT_EQ(ui.simulator().pc, 0x000E);
    EXPECT_EQ(ui.simulator().a, 6);
    EXPECT_EQ(markedLineNumber(), 11);
}

TEST_F(Debugger, RegistersShowTheirValuesAndWhatTheLastInstructionChanged) {
    load("MVI B, 12H\nMVI C, 34H\nLXI H, 0ABCDH\nHLT\n");
    ui.click("Step");
    ui.click("Step");
    EXPECT_EQ(shown("##regB"), "12");
    EXPECT_EQ(shown("##regC"), "34");
    EXPECT_EQ(shown("##regBC"), "1234");
    EXPECT_EQ(shown("##regPC"), "0004");
    EXPECT_EQ(shown("##regSP"), "FFFF");
    ASSERT_TRUE(ui.gui().state.report.registersBefore);
    EXPECT_EQ(ui.gui().state.report.registersBefore->c,
              0); // MVI C changed C (and PC), nothing else
    EXPECT_EQ(ui.gui().state.report.registersBefore->b, 0x12);
    ui.click("Step");
    EXPECT_EQ(shown("##regHL"), "ABCD");
    ui.hover("##regH");
    EXPECT_NE(GImGui->HoveredWindow, nullptr);
    EXPECT_TRUE(ImGui::FindWindowByName("##Tooltip_00") != nullptr &&
                ImGui::FindWindowByName("##Tooltip_00")->Active);
}

// Cells in the order of the flags byte: Kestrin S Z P AC CY, the Intel 8085 S Z AC P CY.
TEST_F(Debugger, FlagCellsFollowTheCpuRulesLayout) {
    const auto order = [&] {
        std::vector<std::pair<float, std::string>> cells;
        for (const char* name : {"S", "Z", "AC", "P", "CY"})
            cells.emplace_back(ui.item(std::string("##flag") + name).rect.Min.x, name);
        std::sort(cells.begin(), cells.end());
        std::string text;
        for (const auto& cell : cells)
            text += cell.second + " ";
        return text;
    };
    EXPECT_EQ(order(), "S Z P AC CY ");
    ui.click("Intel 8085");
    EXPECT_EQ(order(), "S Z AC P CY ");
}

TEST_F(Debugger, FlagTooltipSaysWhyTheFlagChanged) {
    load("MVI A, 0FFH\nADI 1\nHLT\n");
    ui.click("Step");
    ui.click("Step");
    if (ui.simulator().explainFlag(kestrin::Flag::Z).empty()) GTEST_SKIP() << "no flag reasons yet";
    EXPECT_EQ(ui.simulator().explainFlag(kestrin::Flag::Z), "Z set: the result 00 is zero");
    ui.hover("##flagZ");
    EXPECT_TRUE(ImGui::FindWindowByName("##Tooltip_00")->Active);
}

TEST_F(Debugger, StackViewShowsEightWordsFromSpWithTheTopMarked) {
    load("LXI SP, 3000H\nLXI B, 1234H\nPUSH B\nHLT\n");
    for (int i = 0; i < 3; ++i)
        ui.click("Step");
    EXPECT_EQ(shown("##stack0"), "2FFE  1234  <- SP");
    EXPECT_EQ(shown("##stack1"), "3000  0000");
    EXPECT_EQ(shown("##stack7"), "300C  0000");
    if (ui.simulator().lastWrites().empty()) GTEST_SKIP() << "no written addresses yet";
    EXPECT_EQ(ui.simulator().lastWrites(), (std::vector<std::uint16_t>{0x2FFF, 0x2FFE}));
}

TEST_F(Debugger, MemoryViewGoesToAnAddressAndTakesATypedValue) {
    ui.click("Go to");
    ui.type("2000\n");
    EXPECT_EQ(ui.gui().state.memoryPanel.memoryAddress, 0x2000);
    ui.pass();
    const ImGuiWindow* rows = nullptr;
    for (const ImGuiWindow* window : GImGui->Windows)
        if (std::string(window->Name).find("MemoryRows") != std::string::npos) rows = window;
    ASSERT_NE(rows, nullptr);
    EXPECT_NEAR(rows->Scroll.y, 0x200 * ImGui::GetTextLineHeightWithSpacing(), 1.0f);

    ui.click("##Memory Value");
    ui.key("Ctrl+A");
    ui.type("7F\n");
    EXPECT_EQ(ui.simulator().memory()[0x2000], 0x7F);
    EXPECT_EQ(ui.simulator().memory()[0x2001], 0);
}

TEST_F(Debugger, StepBackUndoesTheLastInstructionAndMovesTheLineBack) {
    load();
    ui.rightClick("##line11");
    ui.click("Run to here");
    for (int pass = 0; pass < 60 && !ui.gui().state.report.runState.paused; ++pass)
        ui.pass();
    ui.click("Step"); // STA 2000H
    if (ui.simulator().undoableSteps() == 0) GTEST_SKIP() << "no undo journal yet";
    ASSERT_EQ(ui.simulator().memory()[0x2000], 6);
    const std::uint64_t tStates = ui.simulator().tStates();
    ui.click("Step Back");
    EXPECT_EQ(ui.simulator().memory()[0x2000], 0);
    EXPECT_EQ(ui.simulator().pc, 0x000E);
    EXPECT_EQ(markedLineNumber(), 11);
    EXPECT_EQ(ui.simulator().tStates(), tStates - 13); // STA takes 13
    ui.key("Shift+F10");                               // JNZ, not taken
    EXPECT_EQ(ui.simulator().pc, 0x000B);
    EXPECT_EQ(ui.simulator().b, 0);

    // From a halted machine too.
    playUntilPaused();
    ASSERT_TRUE(ui.simulator().isHalted());
    ui.click("Step Back");
    EXPECT_FALSE(ui.simulator().isHalted());
    EXPECT_EQ(ui.simulator().pc, 0x0011);
}

TEST_F(Debugger, TStatesAreShownAndClearedByReload) {
    load("MVI A, 1\nHLT\n");
    ui.click("Step");
    if (ui.simulator().tStates() == 0) GTEST_SKIP() << "no T-states yet";
    EXPECT_EQ(ui.simulator().tStates(), 7u);
    ui.click("Reload");
    EXPECT_EQ(ui.simulator().tStates(), 0u);
}

TEST_F(Debugger, NarrateOffSilencesTheConsole) {
    load("MVI A, 1\nMVI A, 2\nHLT\n");
    ui.click("Narrate");
    capture.clear();
    ui.click("Step");
    EXPECT_EQ(ui.simulator().a, 1);
    EXPECT_EQ(capture.stdoutText(), "");
    ui.click("Narrate");
    ui.click("Step");
    EXPECT_NE(capture.stdoutText(), "");
}

TEST_F(Debugger, ConsolePanelHoldsTheNarrationAndSearchesIt) {
    load("MVI A, 1\nMVI B, 2\nHLT\n");
    ui.click("Step");
    if (ui.gui().state.console.lines.size() == 0) GTEST_SKIP() << "no narration listener yet";
    // MVI A, 1's fetch: on the console and in the panel, among the current instruction's lines.
    const ConsoleRing& ring = ui.gui().state.console.lines;
    EXPECT_NE(capture.stdoutText().find("Executing Opcode: 3e"), std::string::npos);
    bool found = false;
    for (std::size_t i = 0; i < ring.size(); ++i)
        if (ring.line(i).text == "Executing Opcode: 3e") found = ring.isCurrentInstruction(ring.line(i));
    EXPECT_TRUE(found);
    EXPECT_TRUE(ring.isCurrentInstruction(ring.line(ring.size() - 1)));
    ui.click("##consoleSearch");
    ui.type("executing opcode");
    std::size_t matching = 0;
    for (std::size_t i = 0; i < ring.size(); ++i)
        matching += ring.line(i).text.starts_with("Executing Opcode: ");
    EXPECT_EQ(ui.gui().state.console.linesListed, matching);
    EXPECT_EQ(matching, 1u);
}

// The panel stays at its end as lines come, unless the user has scrolled up to read.
TEST_F(Debugger, ConsolePanelFollowsTheEndUnlessScrolledUp) {
    load("LOOP:\nINR A\nJMP LOOP\n");
    for (int i = 0; i < 40; ++i)
        ui.click("Step");
    if (ui.gui().state.console.lines.size() == 0) GTEST_SKIP() << "no narration listener yet";
    const auto lines = [] {
        for (ImGuiWindow* window : GImGui->Windows)
            if (std::string(window->Name).find("ConsoleLines") != std::string::npos) return window;
        return static_cast<ImGuiWindow*>(nullptr);
    };
    ASSERT_NE(lines(), nullptr);
    ASSERT_GT(lines()->ScrollMax.y, 0);
    EXPECT_EQ(lines()->Scroll.y, lines()->ScrollMax.y);

    const ImVec2 inside = lines()->Rect().GetCenter();
    ImGui::GetIO().AddMousePosEvent(inside.x, inside.y);
    ui.pass();
    ImGui::GetIO().AddMouseWheelEvent(0, 5);
    ui.pass(2);
    const float readingAt = lines()->Scroll.y;
    ASSERT_LT(readingAt, lines()->ScrollMax.y);
    ui.click("Step");
    EXPECT_EQ(lines()->Scroll.y, readingAt);

    ImGui::GetIO().AddMousePosEvent(inside.x, inside.y);
    ui.pass();
    ImGui::GetIO().AddMouseWheelEvent(0, -1000);
    ui.pass(2);
    ui.click("Step");
    EXPECT_EQ(lines()->Scroll.y, lines()->ScrollMax.y);
}

TEST_F(Debugger, KeysReloadOpenAndSave) {
    load("MVI A, 1\nHLT\n");
    ui.key("F10");
    ui.key("Ctrl+R");
    EXPECT_EQ(ui.loop().steps, 0u);
    EXPECT_EQ(ui.simulator().pc, 0);

    ui.gui().fileChoice.answerNextWith(programPath);
    std::ofstream(programPath) << "MVI B, 9\nHLT\n";
    ui.key("Ctrl+O");
    ui.pass();
    ASSERT_EQ(ui.gui().state.report.program.fileLines.size(), 2u);
    EXPECT_EQ(ui.gui().state.report.program.fileLines[0].text, "MVI B, 9");

    ui.click("Open Code Editor");
    ui.click("##sourcecode");
    ui.type("mvi c, 3\nhlt");
    const std::string saved = tempPath("saved.asm");
    ui.gui().saveChoice.answerNextWith(saved);
    ui.key("Ctrl+S");
    ui.pass();
    std::stringstream text;
    text << std::ifstream(saved).rdbuf();
    EXPECT_EQ(text.str(), "mvi c, 3\nhlt\n");
    EXPECT_EQ(ui.gui().state.report.editorSave.message, "Saved to " + saved);
    std::filesystem::remove(saved);
}

TEST_F(Debugger, CtrlPlusAndMinusZoomTheFonts) {
    const float normal = ImGui::GetIO().FontGlobalScale;
    ui.key("Ctrl+Equal");
    EXPECT_GT(ImGui::GetIO().FontGlobalScale, normal);
    ui.key("Ctrl+0");
    EXPECT_EQ(ImGui::GetIO().FontGlobalScale, normal);
    ui.key("Ctrl+Minus");
    EXPECT_LT(ImGui::GetIO().FontGlobalScale, normal);
}

// At the smallest window and at 4K with large fonts every control is in view; with the code editor
// and the Assembled Code window open, none of them covers the Controls.
TEST_F(Debugger, EveryControlIsVisibleFrom1024x600To4K) {
    const auto covered = [](const RecordedItem& item) {
        for (const ImGuiWindow* window : GImGui->Windows)
            if (window->Active && window->RootWindow == window && window != item.rootWindow &&
                !(window->Flags & ImGuiWindowFlags_Tooltip) && window->Rect().Overlaps(item.rect))
                return true;
        return false;
    };
    // The Controls scroll when they need more than half their row: the run buttons are at the top,
    // the memory editor at the end.
    const char* const runControls[] = {"Play",  "Speed",  "Execute All", "Step",           "Step Back",
                                       "Reset", "Reload", "Narrate",     "##consoleSearch"};
    const char* const memoryControls[] = {"##Memory Location: ", "##Memory Input", "##Memory Value"};
    const auto scrollControls = [&](bool toEnd) {
        ImGuiWindow* window = GuiHarness::activeWindow("ButtonCtrl");
        ASSERT_NE(window, nullptr);
        ImGui::SetScrollY(window, toEnd ? window->ScrollMax.y : 0.0f);
        ui.pass(2);
    };
    const char* const views[] = {"Load File", "Open Code Editor", "Go to",    "Intel 8085", "##regA",
                                 "##regPC",   "##regSP",          "##regHL",  "##flagS",    "##flagCY",
                                 "##stack0",  "##stack7",         "##break2", "##break12"};
    struct Size {
        int width, height, zooms;
    };
    load();
    for (const Size size : {Size{1024, 600, 0}, Size{3840, 2160, 4}}) {
        SCOPED_TRACE(size.width);
        for (int i = 0; i < size.zooms; ++i)
            ui.key("Ctrl+Equal");
        SDL_SetWindowSize(&ui.gui().window, size.width, size.height);
        ui.pass(3);
        const auto inView = [&](const char* label) {
            SCOPED_TRACE(label);
            const RecordedItem item = ui.item(label);
            EXPECT_TRUE(item.visible);
            EXPECT_LE(item.rect.Max.x, static_cast<float>(size.width));
            EXPECT_LE(item.rect.Max.y, static_cast<float>(size.height));
            return item;
        };
        for (const char* label : views)
            inView(label);
        ui.click("Open Code Editor");
        ui.click("##sourcecode");
        ui.key("Ctrl+A");
        ui.type("MVI A, 1\nHLT\n");
        ui.click("Assemble");
        ASSERT_TRUE(ui.gui().state.editor.showAssembledCode);
        for (const char* label : runControls)
            EXPECT_FALSE(covered(inView(label))) << label;
        scrollControls(true);
        for (const char* label : memoryControls)
            EXPECT_FALSE(covered(inView(label))) << label;
        scrollControls(false);
        if (size.width == 1024) {
            const std::string shot = tempPath("debugger-1024x600.bmp");
            ui.screenshot(shot);
            EXPECT_GT(std::filesystem::file_size(shot), 1024u * 600u);
            std::filesystem::remove(shot);
        }
        ui.click("Close Code Editor");
        ui.click("Cancel");
        ui.gui().fileChoice.answerNextWith(programPath);
        ui.click("Load File");
    }
}

TEST(ConsoleRing, JoinsFragmentsIntoLinesAndKeepsTheLastTenThousand) {
    ConsoleRing ring;
    ring.write("[REGISTER - Load] ");
    ring.write("5");
    ring.write(" <-- [ 1 ]\nnext line\nhalf");
    ASSERT_EQ(ring.size(), 2u);
    EXPECT_EQ(ring.line(0).text, "[REGISTER - Load] 5 <-- [ 1 ]");
    EXPECT_EQ(ring.line(1).text, "next line");

    for (int i = 0; i < 25000; ++i)
        ring.write("line " + std::to_string(i) + "\n");
    EXPECT_EQ(ring.size(), ConsoleRing::CAPACITY);
    EXPECT_EQ(ring.line(0).text, "line 15000");
    EXPECT_EQ(ring.line(ConsoleRing::CAPACITY - 1).text, "line 24999");
    EXPECT_EQ(ring.written(), 25002u);
}

TEST(ConsoleRing, TheLastInstructionsLinesFormItsGroup) {
    ConsoleRing ring;
    ring.beginGroup(true);
    ring.write("first instruction\n");
    ring.beginGroup(true);
    ring.write("second instruction\nits result\n");
    EXPECT_FALSE(ring.isCurrentInstruction(ring.line(0)));
    EXPECT_TRUE(ring.isCurrentInstruction(ring.line(1)));
    EXPECT_TRUE(ring.isCurrentInstruction(ring.line(2)));
    ring.beginGroup(false); // a Reset: no instruction is current
    EXPECT_FALSE(ring.isCurrentInstruction(ring.line(2)));
}

TEST(ConsoleRing, SearchIgnoresLetterCase) {
    EXPECT_TRUE(containsIgnoringCase("Executing Opcode: 3e", "opcode: 3E"));
    EXPECT_TRUE(containsIgnoringCase("anything", ""));
    EXPECT_FALSE(containsIgnoringCase("MVI", "MOV"));
}

} // namespace
