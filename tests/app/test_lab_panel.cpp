// The Lab panel driven through its widgets as a student would: LEDs after OUT, IN from the
// switches, the RST 7.5 key waking a halted machine, Step Back across all of it, the stop RST,
// Reset, Reload and Load File starting from a clean chip, and the panel's choices kept in the
// settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <imgui.h>

#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

class LabPanel : public ::testing::Test {
  protected:
    StreamCapture capture;
    GuiHarness ui;
};

// OUT 01H, switches 21H on port 81H read by IN and sent to port 02H, then EI and HLT; the RST 7.5
// key wakes the machine stepped into the HLT: the interrupt is taken at once, as one step. Then
// SID and hold 6.5 are switched on (IE is off in the routine: nothing is taken) and Step Back
// walks back over the entry, the HLT, OUT and IN.
TEST_F(LabPanel, LedsSwitchesAndTheRst75KeyThenStepBackUndoesThem) {
    ui.click("##rules-intel");
    ui.enterProgram("MVI A, 0AH\nOUT 01H\nIN 81H\nOUT 02H\nEI\nHLT\n");
    ui.click("Lab");
    ui.click("##labInPort");
    ui.type("81");
    ui.click("Add input port");
    ui.click("##in81-bit0");
    ui.click("##in81-bit5");
    EXPECT_EQ(ui.simulator().ports().inputs[0x81], 0x21);
    for (int i = 0; i < 6; ++i)
        ui.click("Step");
    ASSERT_TRUE(ui.simulator().isHalted());
    EXPECT_EQ(ui.simulator().ports().outputs[0x01], 0x0A);
    EXPECT_EQ(ui.simulator().ports().outputs[0x02], 0x21);
    EXPECT_TRUE(ui.shows("##digit01")); // the ports written are listed with their LEDs
    EXPECT_TRUE(ui.shows("##digit02"));

    ui.click("##raise-7.5");
    EXPECT_FALSE(ui.simulator().isHalted());
    EXPECT_EQ(ui.simulator().pc, 0x003C);
    EXPECT_EQ(ui.simulator().interruptsEnabled, 0);
    EXPECT_EQ(ui.simulator().memory()[0xFFFD], 0x0A); // the address after the HLT, pushed
    EXPECT_EQ(ui.gui().state.report.runState.paused, true);
    ui.click("##sid");
    ui.click("##hold-6.5");

    // Step Back: the interrupt entry, the HLT, OUT 02H (its port unwritten again), IN (A as it was).
    struct Undo {
        std::uint16_t pc;
        bool halted;
        bool port02Written;
        std::uint8_t a;
    };
    const Undo undos[] = {{0x000A, true, true, 0x21},
                          {0x0009, false, true, 0x21},
                          {0x0008, false, true, 0x21},
                          {0x0006, false, false, 0x21},
                          {0x0004, false, false, 0x0A}};
    for (const Undo& undo : undos) {
        ui.click("Step Back");
        EXPECT_EQ(ui.simulator().pc, undo.pc);
        EXPECT_EQ(ui.simulator().isHalted(), undo.halted) << std::hex << undo.pc;
        EXPECT_EQ(ui.simulator().ports().outputs[0x02].has_value(), undo.port02Written)
            << std::hex << undo.pc;
        EXPECT_EQ(ui.simulator().a, undo.a) << std::hex << undo.pc;
    }
    // The switches, SID and the held line are the user's, not undone.
    EXPECT_EQ(ui.simulator().ports().inputs[0x81], 0x21);
    EXPECT_TRUE(ui.simulator().sid());
    EXPECT_TRUE(ui.simulator().held(InterruptLine::RST6_5));
    EXPECT_EQ(ui.simulator().previewRim() & 0x20, 0x20); // 6.5 seen as pending
}

// A machine that halted while playing plays on when a key wakes it: TRAP's routine (NOPs from
// 0024H in this empty memory) runs at the chosen speed.
TEST_F(LabPanel, HaltedRunWakesOnTheKeyAndPlaysOn) {
    ui.click("##rules-intel");
    ui.enterProgram("HLT\n");
    ui.click("Lab");
    ui.click("Play");
    ui.pass(3);
    ASSERT_TRUE(ui.simulator().isHalted());
    EXPECT_TRUE(ui.gui().state.report.runState.paused);
    ui.click("##raise-trap");
    EXPECT_FALSE(ui.simulator().isHalted());
    EXPECT_FALSE(ui.gui().state.report.runState.paused);
    EXPECT_GT(ui.simulator().pc, 0x0024);
    EXPECT_LT(ui.simulator().pc, 0x0030);
}

// Under Kestrin's rules the interrupt keys are greyed: nothing is raised.
TEST_F(LabPanel, KeysAreGreyedUnderKestrinsRules) {
    ui.enterProgram("EI\nHLT\n");
    ui.click("Lab");
    ui.click("Execute All");
    ASSERT_TRUE(ui.simulator().isHalted());
    ui.click("##raise-7.5");
    EXPECT_TRUE(ui.simulator().isHalted());
    EXPECT_FALSE(ui.simulator().interrupts.latch7_5);
}

// The chosen RST ends the program for good: the window says so, and no key wakes it.
TEST_F(LabPanel, TheStopRstEndsTheProgramForGood) {
    ui.click("##rules-intel");
    ui.click("Lab");
    ui.click("##stopRst");
    ui.click("##stopRst1");
    ui.enterProgram("EI\nRST 1\nHLT\n");
    ui.click("Execute All");
    ui.pass(2);
    ASSERT_TRUE(ui.simulator().isHalted());
    const std::string shown = ui.frameText();
    EXPECT_NE(shown.find("Stopped at RST 1"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Halted at"), std::string::npos) << shown;
    for (const char* key : {"##raise-trap", "##raise-7.5"})
        ui.click(key);
    ui.pass(2);
    EXPECT_TRUE(ui.simulator().isHalted());
    EXPECT_EQ(ui.simulator().pc, 0x0002);
}

// A program that enabled interrupts and masked them all, with RST 7.5's latch and TRAP raised and
// 6.5 held high: Reset, Reload and Load File each leave the interrupt logic as RESET IN does, so
// the next program starts at its first instruction, not in a routine.
TEST_F(LabPanel, ResetReloadAndLoadFileStartFromACleanChip) {
    const std::string path = tempPath("lab_interrupts.asm");
    std::ofstream(path) << "MVI A, 0FH\nSIM\nEI\nHLT\n";
    ui.click("##rules-intel");
    ui.click("Lab");
    struct Case {
        const char* action;
        bool programStays;
    };
    for (const Case c : {Case{"Reset", false}, Case{"Reload", true}, Case{"Load File", true}}) {
        ui.gui().fileChoice.answerNextWith(path);
        ui.click("Load File");
        for (int i = 0; i < 4; ++i)
            ui.click("Step");
        ASSERT_TRUE(ui.simulator().isHalted()) << c.action;
        ASSERT_EQ(ui.simulator().interruptsEnabled, 1) << c.action;
        ui.click("##raise-7.5");
        ui.click("##hold-6.5");
        ui.simulator().raise(InterruptLine::TRAP); // as if the key were pressed in this very pass
        if (std::string(c.action) == "Load File") ui.gui().fileChoice.answerNextWith(path);
        ui.click(c.action);
        EXPECT_EQ(ui.simulator().interruptsEnabled, 0) << c.action;
        EXPECT_EQ(ui.simulator().interrupts, InterruptState{}) << c.action;
        EXPECT_TRUE(ui.simulator().held(InterruptLine::RST6_5)) << c.action; // the switch stays
        EXPECT_FALSE(ui.simulator().interruptWaiting()) << c.action;
        EXPECT_EQ(ui.gui().state.report.program.fileLoaded, c.programStays) << c.action;
        if (c.programStays) {
            ui.click("Step");
            EXPECT_EQ(ui.simulator().pc, 0x0002) << c.action; // MVI A ran, no routine was entered
        }
        ui.click("##hold-6.5");
    }
    std::filesystem::remove(path);
}

// The pinned ports, the digits, the switches and stop-at-RST are kept in the settings file.
TEST_F(LabPanel, ChoicesAreKeptInTheSettingsFile) {
    ImGui::LoadIniSettingsFromMemory(
        "[Kestrin][Settings]\nLabPins=01 80\nLabDigits=01\nLabInputs=81:3C 82:00\nStopAtRst=5\n");
    ui.pass();
    EXPECT_EQ(ui.simulator().ports().inputs[0x81], 0x3C);
    EXPECT_EQ(ui.simulator().ports().inputs[0x82], 0x00);
    EXPECT_EQ(ui.simulator().stopAtRestart(), 5);
    ui.click("Lab");
    EXPECT_TRUE(ui.shows("##digit80")); // pinned: listed before any OUT
    ui.click("##stopRst");
    ui.click("##stopRst1");
    EXPECT_EQ(ui.simulator().stopAtRestart(), 1);
    ui.click("##stopRst");
    ui.click("##stopRst5");
    const std::string written = ImGui::SaveIniSettingsToMemory();
    EXPECT_NE(written.find("LabPins=01 80\nLabDigits=01\nLabInputs=81:3C 82:00\nStopAtRst=5\n"),
              std::string::npos)
        << written;

    // Values out of range are skipped; a list stops at its first word that is not a port.
    ImGui::LoadIniSettingsFromMemory("[Kestrin][Settings]\nLabDigits=1FF 80\nStopAtRst=9\n");
    ui.pass();
    EXPECT_EQ(ui.gui().state.lab.digitPorts, (std::set<std::uint8_t>{0x01}));
    EXPECT_EQ(ui.simulator().stopAtRestart(), 5);
}

} // namespace
