// The window's new debugger pieces, worked as a student works them: a watchpoint set by a right
// click on a Memory View byte and on a port in the Lab (the run pauses after the instruction,
// Step Back goes back across it), the warnings in the Console and the File View with their Help
// page, and the trace and the lab record written through the save dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

// Fills 2050-205F with 01, 02, ... 10, then shows the count on port 01.
constexpr const char* FILL = "LXI SP, 3000H\n" // 1  0000
                             "LXI H, 2050H\n"  // 2  0003
                             "MVI B, 16\n"     // 3  0006
                             "MVI A, 0\n"      // 4  0008
                             "NEXT:\n"         // 5
                             "INR A\n"         // 6  000A
                             "MOV M, A\n"      // 7  000B
                             "INX H\n"         // 8  000C
                             "DCR B\n"         // 9  000D
                             "JNZ NEXT\n"      // 10 000E
                             "OUT 01H\n"       // 11 0011
                             "HLT\n";          // 12 0013

class DebuggerWatch : public ::testing::Test {
  protected:
    void load(const std::string& text) { ui.loadFile((temp / temp.write("program.asm", text)).string()); }
    void executeAll() { ui.executeAllUntilPaused(); }

    StreamCapture capture;
    TempFolder temp{"kestrin_watch"};
    GuiHarness ui;
};

TEST_F(DebuggerWatch, ARightClickedByteStopsTheRunAndStepBackGoesBackAcrossIt) {
    load(FILL);
    ui.click("Go to");
    ui.type("2050\n");
    ui.pass(2);
    ui.rightClick("##mem2050");
    const std::uint16_t byte = ui.gui().state.memoryPanel.watchMenuByte;
    ASSERT_GE(byte, 0x2050);
    ASSERT_LE(byte, 0x205F);
    ui.click("Stop when the program writes it");
    executeAll();
    const std::uint8_t count = static_cast<std::uint8_t>(byte - 0x2050 + 1);
    EXPECT_EQ(ui.simulator().memory()[byte], count);
    EXPECT_EQ(ui.simulator().pc, 0x000C); // after MOV M, A
    char said[80];
    std::snprintf(said, sizeof said, "Watchpoint write:%04X: write to %04X (%02X) by the instruction at 000B",
                  byte, byte, count);
    EXPECT_EQ(ui.gui().state.report.watchStop, said);
    ui.click("Step Back");
    EXPECT_EQ(ui.simulator().memory()[byte], 0);
    EXPECT_EQ(ui.simulator().pc, 0x000B);
    executeAll();
    EXPECT_EQ(ui.gui().state.report.watchStop, said);
    executeAll(); // the watchpoint is not hit again: the run halts
    EXPECT_TRUE(ui.simulator().isHalted());
}

TEST_F(DebuggerWatch, APortWatchInTheLabStopsAtTheOut) {
    load(FILL);
    ui.click("Lab");
    ui.pass();
    // The port watch is the Lab's last row: scrolled into view.
    ImGuiWindow* lab = GuiHarness::activeWindow("LabPanel");
    ASSERT_NE(lab, nullptr);
    ImGui::SetScrollY(lab, lab->ScrollMax.y + 1000);
    ui.pass(2);
    ui.click("##watchport");
    ui.type("01");
    ui.click("##watch-out");
    ui.click("Watch");
    ui.pass();
    EXPECT_TRUE(ui.shows("Remove"));
    executeAll();
    EXPECT_EQ(ui.gui().state.report.watchStop,
              "Watchpoint out:01: OUT to port 01 (10) by the instruction at 0011");
    EXPECT_EQ(ui.simulator().pc, 0x0013);
    ui.click("Remove");
    executeAll();
    EXPECT_TRUE(ui.simulator().isHalted());
}

TEST_F(DebuggerWatch, AWarningGoesToTheConsoleOnceAndItsPageTurnsItOff) {
    load("MVI A, 5\nDCR A\n");
    ui.click("Step");
    ui.click("Step");
    ui.click("Step");
    ui.click("Step");
    const std::string warning =
        "warning [run-off-end]: execution ran on past this instruction into 0003, which "
        "holds no instruction of the program (is a HLT or a jump missing?) (line 2)";
    std::size_t told = 0;
    const ConsoleRing& console = ui.gui().state.console.lines;
    for (std::size_t i = 0; i < console.size(); ++i)
        told += console.line(i).text == warning ? 1 : 0;
    EXPECT_EQ(told, 1u);
    ui.click("Watch");
    ui.click("Why?");
    ui.pass();
    EXPECT_TRUE(ui.gui().state.debug.showWarnings);
    EXPECT_NE(ui.frameText().find("How to turn it off"), std::string::npos);
    ui.click("##run-off-end");
    ui.gui().state.debug.showWarnings = false;
    ui.pass();
    ui.click("Reload");
    ui.click("Step");
    ui.click("Step");
    ui.click("Step");
    EXPECT_TRUE(ui.gui().state.report.inspector.teacher.warnings().empty());
}

TEST_F(DebuggerWatch, TheTraceAndTheLabRecordAreSavedWhereTheDialogSays) {
    load("; Fill sixteen bytes and show the count\n" + std::string(FILL));
    executeAll();
    ui.gui().traceChoice.answerNextWith((temp / "trace.csv").string());
    ui.click("Trace");
    ui.click("Export Trace...");
    ui.pass(2);
    const std::string trace = readFile(temp / "trace.csv");
    EXPECT_EQ(trace.rfind("step,pc,bytes,instruction,A,B,C,D,E,H,L,SP,FLAGS,T-states\n1,0000,31 00 30,", 0),
              0u);
    EXPECT_NE(trace.find(",HLT,"), std::string::npos);

    ui.gui().recordChoice.answerNextWith((temp / "record.html").string());
    ui.click("File");
    ui.click("Lab Record...");
    ui.click("Save Lab Record...");
    ui.pass(2);
    const std::string record = readFile(temp / "record.html");
    for (const char* part : {"<h1>Lab record: program.asm</h1>", "Fill sixteen bytes and show the count",
                             "<section id=\"program\">", "<section id=\"observations\">",
                             "<td>2050</td><td>01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10</td>",
                             "<td>OUT</td><td>01</td><td>10</td>", "The program halted at 0013"})
        EXPECT_NE(record.find(part), std::string::npos) << part;
}

} // namespace
