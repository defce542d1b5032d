// The Lab panel driven through its widgets as a student would: LEDs after OUT, IN from the
// switches, the RST 7.5 key waking a halted machine, Step Back across all of it, and the
// panel's choices kept in the settings file.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <imgui.h>

#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"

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
    EXPECT_EQ(ui.simulator().ports.inputs[0x81], 0x21);
    for (int i = 0; i < 6; ++i)
        ui.click("Step");
    ASSERT_TRUE(ui.simulator().isHalted());
    EXPECT_EQ(ui.simulator().ports.outputs[0x01], 0x0A);
    EXPECT_EQ(ui.simulator().ports.outputs[0x02], 0x21);
    EXPECT_TRUE(ui.shows("##digit01")); // the ports written are listed with their LEDs
    EXPECT_TRUE(ui.shows("##digit02"));

    ui.click("##raise-7.5");
    EXPECT_FALSE(ui.simulator().isHalted());
    EXPECT_EQ(ui.simulator().pc, 0x003C);
    EXPECT_EQ(ui.simulator().interruptsEnabled, 0);
    EXPECT_EQ(ui.simulator().memory()[0xFFFD], 0x0A); // the address after the HLT, pushed
    EXPECT_EQ(ui.gui().state.controls.paused, true);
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
        EXPECT_EQ(ui.simulator().ports.outputs[0x02].has_value(), undo.port02Written) << std::hex << undo.pc;
        EXPECT_EQ(ui.simulator().a, undo.a) << std::hex << undo.pc;
    }
    // The switches, SID and the held line are the user's, not undone.
    EXPECT_EQ(ui.simulator().ports.inputs[0x81], 0x21);
    EXPECT_TRUE(ui.simulator().interrupts.sid);
    EXPECT_TRUE(ui.simulator().interrupts.hold6_5);
    EXPECT_TRUE(ui.simulator().interrupts.line6_5);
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
    EXPECT_TRUE(ui.gui().state.controls.paused);
    ui.click("##raise-trap");
    EXPECT_FALSE(ui.simulator().isHalted());
    EXPECT_FALSE(ui.gui().state.controls.paused);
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

// The pinned ports, the digits, the switches and stop-at-RST are kept in the settings file.
TEST_F(LabPanel, ChoicesAreKeptInTheSettingsFile) {
    ImGui::LoadIniSettingsFromMemory(
        "[Kestrin][Settings]\nLabPins=01 80\nLabDigits=01\nLabInputs=81:3C 82:00\nStopAtRst=5\n");
    ui.pass();
    EXPECT_EQ(ui.simulator().ports.inputs[0x81], 0x3C);
    EXPECT_EQ(ui.simulator().ports.inputs[0x82], 0x00);
    EXPECT_EQ(ui.simulator().stopAtRestart, 5);
    ui.click("Lab");
    EXPECT_TRUE(ui.shows("##digit80")); // pinned: listed before any OUT
    ui.click("##stopRst");
    ui.click("##stopRst1");
    EXPECT_EQ(ui.simulator().stopAtRestart, 1);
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
    EXPECT_EQ(ui.simulator().stopAtRestart, 5);
}

} // namespace
