// The Lab tab's chips and boards in the real window: a device line put on (and a bad one refused),
// a program stepping a motor and driving a DAC, the boards and the port plot drawn, the chip taken
// off again; the Serial tab's keys reaching an 8251.
#include <gtest/gtest.h>

#include "board/addon_boards.h"
#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"

namespace {

class LabBoards : public ::testing::Test {
  protected:
    void putOn(const std::string& line) {
        ui.click("Devices");
        ui.click("##deviceLine");
        ui.type(line);
        ui.click("Put on");
    }

    StreamCapture capture;
    GuiHarness ui;
};

// Eight phase bytes from EEH by RRC (EE 77 BB DD ...): the rotor turns seven steps backward.
constexpr const char* STEPPER = "MVI A, 80H\nOUT 43H\nMVI C, 08H\nMVI A, 0EEH\nSTEP:\nOUT 40H\nOUT 41H\n"
                                "RRC\nDCR C\nJNZ STEP\nHLT\n";

TEST_F(LabBoards, ADeviceLinePutsAChipOnWithItsBoardsDrawnAndPlotted) {
    putOn("8255@4G");
    EXPECT_NE(ui.gui().state.report.lab.deviceError.find("hexadecimal"), std::string::npos);
    putOn("8255@40,porta=stepper,portb=dac,portc=traffic");
    const LabReport& lab = ui.gui().state.report.lab;
    ASSERT_EQ(lab.devices.size(), 1u);
    EXPECT_TRUE(lab.deviceError.empty());
    EXPECT_TRUE(isIntel8085Chip(ui.simulator().rules())); // a chip brings the Intel rules

    ui.enterProgram(STEPPER);
    ui.click("Execute All");
    ui.pass(3);
    ASSERT_TRUE(ui.simulator().isHalted());
    EXPECT_EQ(stepperFromActivity(ui.simulator().portActivity.events(), 0x40).position, -7);
    EXPECT_TRUE(ui.gui().state.lab.showBoardsWindow); // the boards open in a window of their own
    EXPECT_TRUE(ui.frameText().find("stepper: port A 40H") != std::string::npos) << ui.frameText();
    ui.click("Close"); // the code editor, over the Lab Boards window
    ui.click("##plotPort");
    ui.type("43");
    ui.click("Plot port");
    EXPECT_TRUE(ui.gui().state.lab.plottedPorts.contains(0x43));

    ui.click("##removeDevice0");
    EXPECT_TRUE(ui.gui().state.report.lab.devices.empty());
    EXPECT_EQ(ui.simulator().devices().atPort(0x40), nullptr);
}

TEST_F(LabBoards, TheSerialTabTypesIntoThe8251AndShowsWhatItSends) {
    putOn("8251@50");
    // Mode 4EH and command 37H, then echo every character received until a full stop, and halt
    // once the last one has gone out (TxEMPTY).
    ui.enterProgram("MVI A, 4EH\nOUT 51H\nMVI A, 37H\nOUT 51H\nNEXT:\nIN 51H\nANI 02H\nJZ NEXT\nIN 50H\n"
                    "OUT 50H\nCPI 2EH\nJNZ NEXT\nWAITTX:\nIN 51H\nANI 04H\nJZ WAITTX\nHLT\n");
    ui.click("Serial");
    ui.click("##serialLine");
    ui.type("ok.");
    ui.click("Send");
    ui.click("Execute All");
    for (int i = 0; i < 200 && !ui.simulator().isHalted(); ++i)
        ui.pass();
    ui.pass(30);
    EXPECT_TRUE(ui.simulator().isHalted());
    EXPECT_EQ(ui.gui().state.report.lab.serialText, "ok.");
}

} // namespace
