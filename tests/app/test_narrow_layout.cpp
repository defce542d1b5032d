// The window on a phone's screen (390x844): the panels are tabs, the code editor one of them, and
// nothing floats over another tab. The driver refuses to press a widget that a window covers.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"

namespace {

constexpr int PHONE_WIDTH = 390, PHONE_HEIGHT = 844;

TEST(NarrowLayout, TheEditorIsATabOfItsOwnThatTheOtherTabsReplace) {
    StreamCapture capture;
    GuiHarness ui;
    SDL_SetWindowSize(&ui.gui().window, PHONE_WIDTH, PHONE_HEIGHT);
    ui.pass(3);
    const CodeEditor& editor = ui.gui().state.editor;

    ui.click("Open Code Editor");
    EXPECT_TRUE(editor.showCodeEditor);
    EXPECT_EQ(GuiHarness::activeWindow("8085 Code Editor"), nullptr) << "the editor floats over the tabs";
    // Every control of the editor within the phone's width.
    for (const char* label : {"##sourcecode", "Assemble", "Save", "Save As...", "Share Link", "Close",
                              "Extended syntax", "##radix-10", "##radix-16"})
        EXPECT_LE(ui.item(label).rect.Max.x, PHONE_WIDTH) << label;
    ui.click("##sourcecode");
    ui.type("MVI A, 5\nHLT\n");
    ui.click("Assemble");
    ui.click("Load into Memory");
    EXPECT_TRUE(ui.gui().state.report.program.fileLoaded);

    // Close brings the Program tab back, with the Controls and nothing of the editor.
    ui.click("Close");
    ui.pass(2);
    EXPECT_FALSE(editor.showCodeEditor);
    EXPECT_FALSE(ui.shows("##sourcecode"));
    ui.click("Step");
    EXPECT_EQ(ui.simulator().a, 5);

    // The tabs chosen by hand open and close the editor.
    ui.click("Editor");
    EXPECT_TRUE(editor.showCodeEditor);
    EXPECT_TRUE(ui.shows("##sourcecode"));
    ui.click("Registers");
    EXPECT_FALSE(editor.showCodeEditor);
    EXPECT_FALSE(ui.shows("##sourcecode"));
}

} // namespace
