// Step Over and Step Out, editing registers, flags and memory bytes in place, Clear, Load and Save
// Memory, and the instruction at a PC outside the listed program, worked through the real window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <imgui.h>

#include "app/control/main_loop.h"
#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

// Line numbers as the File View lists them (the comment is line 1).
constexpr const char* NESTED_CALLS = "; NESTED CALLS\n" // 1
                                     "LXI SP, 3000H\n"  // 2  0000
                                     "CALL OUTER\n"     // 3  0003
                                     "CZ INNER\n"       // 4  0006  Z is clear: not taken
                                     "CNZ INNER\n"      // 5  0009  taken
                                     "HLT\n"            // 6  000C
                                     "OUTER:\n"         // 7
                                     "CALL INNER\n"     // 8  000D
                                     "INR B\n"          // 9  0010
                                     "RET\n"            // 10 0011
                                     "INNER:\n"         // 11
                                     "INR C\n"          // 12 0012
                                     "RET\n";           // 13 0013

class StepAndEdit : public ::testing::Test {
  protected:
    void load(const std::string& text = NESTED_CALLS) {
        const std::string path = (folder / "program.asm").string();
        std::ofstream(path) << text;
        ui.gui().fileChoice.answerNextWith(path);
        ui.click("Load File");
        ASSERT_TRUE(ui.gui().state.report.program.fileLoaded);
    }

    // Step Over and Step Out may take more than one pass; they end paused.
    void untilPaused() {
        for (int pass = 0; pass < 100 && !ui.gui().state.report.runState.paused; ++pass)
            ui.pass();
        ASSERT_TRUE(ui.gui().state.report.runState.paused);
    }

    // Two presses of the left button on one spot, as ImGui counts a double click.
    void doubleClickAt(ImVec2 position) {
        ImGuiIO& io = ImGui::GetIO();
        const float kept = io.MouseDoubleClickTime;
        io.MouseDoubleClickTime = 5.0f;
        io.AddMousePosEvent(position.x, position.y);
        ui.pass();
        for (int click = 0; click < 2; ++click) {
            io.AddMouseButtonEvent(ImGuiMouseButton_Left, true);
            ui.pass();
            io.AddMouseButtonEvent(ImGuiMouseButton_Left, false);
            ui.pass();
        }
        io.MouseDoubleClickTime = kept;
        ui.pass(2);
    }

    StreamCapture capture;
    TempFolder folder{"step_and_edit"};
    GuiHarness ui;
};

TEST_F(StepAndEdit, StepOverRunsATakenCallToItsReturnAndStepsAnythingElse) {
    load();
    ui.click("Step"); // LXI SP
    ui.click("Step Over");
    untilPaused();
    // OUTER and the INNER it calls ran; the machine waits after the CALL at the caller's depth.
    EXPECT_EQ(ui.simulator().pc, 0x0006);
    EXPECT_EQ(ui.simulator().sp.get(), 0x3000);
    EXPECT_EQ(ui.simulator().b, 1);
    EXPECT_EQ(ui.simulator().c, 1);
    EXPECT_EQ(ui.loop().steps, 7u);

    ui.click("Step Over"); // CZ not taken: one step
    untilPaused();
    EXPECT_EQ(ui.simulator().pc, 0x0009);
    EXPECT_EQ(ui.simulator().c, 1);
    EXPECT_EQ(ui.loop().steps, 8u);

    ui.key("F8"); // CNZ taken: INNER runs to its RET
    untilPaused();
    EXPECT_EQ(ui.simulator().pc, 0x000C);
    EXPECT_EQ(ui.simulator().c, 2);
    EXPECT_EQ(ui.simulator().sp.get(), 0x3000);
}

// RST 1 calls 0008H as CALL would: Step Over runs its routine, as a kit's monitor call.
TEST_F(StepAndEdit, StepOverRunsAnRstRoutine) {
    const std::string path = (folder / "restart.bin").string();
    const unsigned char image[] = {0xCF, 0x76, 0,    0,    0,   0,
                                   0,    0,    0x3C, 0x3C, 0xC9}; // RST 1; HLT; INR A x2; RET
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image), sizeof image);
    ui.gui().fileChoice.answerNextWith(path);
    ui.click("Load File");
    ASSERT_TRUE(ui.gui().state.report.program.fileLoaded);
    ui.click("Step Over");
    untilPaused();
    EXPECT_EQ(ui.simulator().pc, 0x0001);
    EXPECT_EQ(ui.simulator().a, 2);
    EXPECT_EQ(ui.simulator().sp.get(), 0xFFFF);
    EXPECT_FALSE(ui.simulator().isHalted());
}

TEST_F(StepAndEdit, StepOverStopsAtABreakpointInsideAndStepOutReturnsOneLevelAtATime) {
    load();
    ui.click("##break12"); // INR C in INNER
    ui.click("Step");
    ui.click("Step Over");
    untilPaused();
    EXPECT_EQ(ui.simulator().pc, 0x0012);
    EXPECT_TRUE(ui.gui().state.report.run.stoppedAtBreakpoint);
    EXPECT_FALSE(ui.gui().state.report.runState.runUntil.has_value());

    // INNER returns into OUTER, after its CALL: the breakpoint under PC does not hold Step Out.
    ui.click("Step Out");
    untilPaused();
    EXPECT_EQ(ui.simulator().pc, 0x0010);
    EXPECT_EQ(ui.simulator().c, 1);
    EXPECT_EQ(ui.simulator().b, 0);

    ui.key("Shift+F8"); // OUTER returns to the main program
    untilPaused();
    EXPECT_EQ(ui.simulator().pc, 0x0006);
    EXPECT_EQ(ui.simulator().b, 1);
    EXPECT_EQ(ui.simulator().sp.get(), 0x3000);

    // The breakpoint stops a Step Out that passes it: CNZ calls INNER again.
    ui.click("Step"); // CZ, not taken
    ui.click("Step"); // CNZ, taken: now at INR C... with its breakpoint
    EXPECT_EQ(ui.simulator().pc, 0x0012);
}

TEST_F(StepAndEdit, StepOutStopsAtABreakpointInANestedCall) {
    load();
    ui.click("Step");
    ui.click("Step"); // CALL OUTER: at its first line
    ASSERT_EQ(ui.simulator().pc, 0x000D);
    ui.click("##break12"); // INR C in INNER, which OUTER calls
    ui.click("Step Out");
    untilPaused();
    EXPECT_EQ(ui.simulator().pc, 0x0012);
    EXPECT_TRUE(ui.gui().state.report.run.stoppedAtBreakpoint);
    ui.click("Step Out"); // now out of INNER, back in OUTER
    untilPaused();
    EXPECT_EQ(ui.simulator().pc, 0x0010);
    EXPECT_EQ(ui.simulator().sp.get(), 0x2FFE);
}

TEST_F(StepAndEdit, ARegisterEditedInPlaceIsUndoneByStepBack) {
    load();
    ui.click("Step");
    ui.click("##regB");
    ASSERT_TRUE(ui.shows("##editB"));
    ui.type("42\n");
    EXPECT_EQ(ui.simulator().b, 0x42);
    EXPECT_FALSE(ui.shows("##editB"));
    EXPECT_EQ(ui.item("##regB").label.substr(0, 2), "42");

    ui.click("##regHL"); // a pair sets both of its registers
    ui.type("1234\n");
    EXPECT_EQ(ui.simulator().h, 0x12);
    EXPECT_EQ(ui.simulator().l, 0x34);

    ui.click("##flagCY"); // a flag set by a click
    EXPECT_EQ(ui.simulator().flags & FLAG_CY, FLAG_CY);

    ui.click("##regPC");
    ui.type("000D\n");
    EXPECT_EQ(ui.simulator().pc, 0x000D);
    EXPECT_EQ(ui.loop().steps, 1u); // edits are no instructions

    ui.click("Step Back");
    EXPECT_EQ(ui.simulator().pc, 0x0003);
    ui.click("Step Back");
    EXPECT_EQ(ui.simulator().flags & FLAG_CY, 0);
    ui.click("Step Back");
    EXPECT_EQ(ui.simulator().h, 0);
    ui.click("Step Back");
    EXPECT_EQ(ui.simulator().b, 0);
    EXPECT_EQ(ui.loop().steps, 1u);
    ui.click("Step Back"); // LXI SP
    EXPECT_EQ(ui.simulator().sp.get(), 0xFFFF);
    EXPECT_EQ(ui.loop().steps, 0u);

    // Escape leaves the register as it was.
    ui.click("##regA");
    ui.type("99");
    ui.key("Escape");
    EXPECT_EQ(ui.simulator().a, 0);
    EXPECT_FALSE(ui.shows("##editA"));
}

TEST_F(StepAndEdit, AByteDoubleClickedInTheMemoryViewIsEditedInPlace) {
    load();
    ui.click("Go to");
    ui.type("2000\n");
    const RecordedItem row = ui.item("##mem2000");
    const float byteWidth = ImGui::CalcTextSize("00 ").x;
    const float bytesLeft = row.rect.Min.x + ImGui::CalcTextSize("2000:  ").x;
    doubleClickAt(ImVec2(bytesLeft + byteWidth * 3.3f, row.rect.GetCenter().y));
    ASSERT_TRUE(ui.gui().state.memoryPanel.editingByte.has_value());
    EXPECT_EQ(*ui.gui().state.memoryPanel.editingByte, 0x2003);
    ASSERT_TRUE(ui.shows("##byteedit"));
    ui.type("AB\n");
    EXPECT_EQ(ui.simulator().memory()[0x2003], 0xAB);
    EXPECT_EQ(ui.simulator().memory()[0x2002], 0x00);
    EXPECT_FALSE(ui.shows("##byteedit"));
    ui.click("Step Back");
    EXPECT_EQ(ui.simulator().memory()[0x2003], 0x00);
}

TEST_F(StepAndEdit, ClearLoadAndSaveMemoryRoundTripThroughARealFile) {
    load("MVI A, 41H\nSTA 2000H\nHLT\n");
    ui.click("Execute All");
    untilPaused();
    ASSERT_EQ(ui.simulator().memory()[0x2000], 0x41);

    const std::string saved = (folder / "memory.csv").string();
    ui.gui().memorySaveChoice.answerNextWith(saved);
    ui.click("Save Memory...");
    std::ostringstream expected;
    ui.simulator().memory().saveToStream(expected);
    EXPECT_EQ(readFile(saved), expected.str());
    EXPECT_NE(readFile(saved).find("8192,A\n"), std::string::npos);
    EXPECT_FALSE(ui.gui().state.report.memoryFile.failed);

    // Clear asks first; Cancel keeps everything.
    ui.click("Clear Memory");
    ui.click("Cancel");
    EXPECT_EQ(ui.simulator().memory()[0x2000], 0x41);
    EXPECT_TRUE(ui.gui().state.report.program.fileLoaded);
    ui.click("Clear Memory");
    ui.click("Clear all 64 KB");
    for (std::size_t address = 0; address < Memory::SIZE; ++address)
        ASSERT_EQ(ui.simulator().memory()[address], 0) << address;
    EXPECT_FALSE(ui.gui().state.report.program.fileLoaded);      // its bytes went too
    EXPECT_FALSE(ui.gui().state.report.program.source.isNone()); // Reload writes it again

    ui.gui().memoryLoadChoice.answerNextWith(saved);
    ui.click("Load Memory...");
    EXPECT_EQ(ui.simulator().memory()[0x2000], 0x41);
    EXPECT_EQ(ui.simulator().memory()[0x0000], 0x3E); // MVI A
    EXPECT_FALSE(ui.gui().state.report.memoryFile.failed);

    // Save Memory... does not write over the memory file it loaded.
    const std::string loadedText = readFile(saved);
    ui.gui().memorySaveChoice.answerNextWith(saved);
    ui.click("Save Memory...");
    EXPECT_TRUE(ui.gui().state.report.memoryFile.failed);
    EXPECT_EQ(ui.gui().state.report.memoryFile.message,
              "Not saved: " + saved + " is the memory file loaded into memory; choose another name.");
    EXPECT_EQ(readFile(saved), loadedText);

    // A file that cannot be read changes nothing and says why; so does a folder that refuses one.
    ui.gui().memoryLoadChoice.answerNextWith((folder / "missing.csv").string());
    ui.click("Load Memory...");
    EXPECT_TRUE(ui.gui().state.report.memoryFile.failed);
    EXPECT_NE(ui.gui().state.report.memoryFile.message.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(ui.simulator().memory()[0x2000], 0x41);
    ui.gui().memorySaveChoice.answerNextWith((folder / "no-folder" / "memory.csv").string());
    ui.click("Save Memory...");
    EXPECT_TRUE(ui.gui().state.report.memoryFile.failed);
    EXPECT_EQ(ui.gui().state.report.memoryFile.message.rfind("Cannot write ", 0), 0u);
}

TEST_F(StepAndEdit, APcOutsideTheListedProgramShowsTheInstructionDisassembled) {
    load("CALL 036EH\nHLT\n");
    EXPECT_EQ(instructionAtHand(ui.gui().state.report.program, ui.simulator()).text, "CALL 036EH");
    EXPECT_EQ(instructionAtHand(ui.gui().state.report.program, ui.simulator()).outsideNote, "");
    ui.simulator().memory()[0x036E] = 0x3E; // what a kit's monitor might hold there
    ui.simulator().memory()[0x036F] = 0x07;
    ui.click("Step");
    const InstructionAtHand atHand = instructionAtHand(ui.gui().state.report.program, ui.simulator());
    EXPECT_EQ(atHand.text, "MVI A, 07H");
    EXPECT_EQ(atHand.outsideNote, "PC 036E is outside the listed program");
}

} // namespace
