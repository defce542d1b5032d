// The window and the two source syntaxes: the editor's "Extended syntax" checkbox, an error with
// its line number and hint, a program that starts where its ORG says, and the settings kept
// between runs (the syntax and the CPU rules) in the library's settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <imgui.h>

#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

class SyntaxInTheWindow : public ::testing::Test {
  protected:
    void enterProgram(const std::string& text) { ui.enterProgram(text); }

    StreamCapture capture;
    GuiHarness ui;
};

// A student's program from another tool: a label on its instruction's line, lower case, ORG and
// DB. In the standard syntax it fails with the editor's line number and a hint; with the box
// ticked it loads, starts at its ORG and runs to its result.
TEST_F(SyntaxInTheWindow, ExtendedSyntaxCheckboxAssemblesAProgramFromAnotherTool) {
    const std::string program = "; sum of a table\n"
                                "        org 100h\n"
                                "start:  lxi h, table\n"
                                "        mvi c, 3\n"
                                "        xra a\n"
                                "next:   add m\n"
                                "        inx h\n"
                                "        dcr c\n"
                                "        jnz next\n"
                                "        sta 2000h\n"
                                "        hlt\n"
                                "table:  db 1, 2, 'a'\n";
    enterProgram(program);
    ASSERT_TRUE(ui.gui().state.report.assembly.editorError.has_value());
    EXPECT_EQ(ui.gui().state.report.assembly.editorError->lineNumber, 2);
    EXPECT_NE(ui.gui().state.report.assembly.editorError->hint.find("extended syntax"), std::string::npos)
        << ui.gui().state.report.assembly.editorError->hint;
    EXPECT_FALSE(ui.gui().state.report.program.fileLoaded);

    ui.click("Extended syntax");
    EXPECT_TRUE(ui.gui().state.editor.extendedSyntax);
    ui.click("Assemble");
    ASSERT_FALSE(ui.gui().state.report.assembly.editorError.has_value())
        << ui.gui().state.report.assembly.editorError->message;
    EXPECT_EQ(ui.simulator().pc, 0x100);
    EXPECT_EQ(ui.gui().state.report.assembly.assembledLines.at(1), "0100  21 10 01   start:  lxi h, table");
    for (int pass = 0; pass < 200 && !ui.simulator().isHalted(); ++pass) {
        ui.gui().state.requests.executeAllPressed();
        ui.pass();
    }
    ASSERT_TRUE(ui.simulator().isHalted());
    EXPECT_EQ(ui.simulator().memory()[0x2000], 1 + 2 + 'a'); // 'a' keeps its case
}

// A failing line is reported with its number in the editor's text (blank and comment lines
// counted), the line itself and the hint without its "hint: " prefix.
TEST_F(SyntaxInTheWindow, ErrorNamesTheEditorLineAndTheHint) {
    enterProgram("; two numbers\n\nmvi a, ffh\nhlt\n");
    ASSERT_TRUE(ui.gui().state.report.assembly.editorError.has_value());
    const LoadFailure& failure = *ui.gui().state.report.assembly.editorError;
    EXPECT_EQ(failure.lineNumber, 3);
    EXPECT_EQ(failure.lineText, "MVI A, FFH");
    EXPECT_EQ(failure.hint.rfind("hint:", 0), std::string::npos);
    EXPECT_NE(failure.hint.find("0FFH"), std::string::npos) << failure.hint;
}

// A file chosen with the box ticked is read in the extended syntax. Reload reads it as the box is
// now: unticked, the file fails, the program stays loaded, and the failure offers the extended
// syntax, which ticks the box again and loads it.
TEST_F(SyntaxInTheWindow, LoadFileAndReloadUseTheSyntaxChosenNow) {
    const std::string path = tempPath("extended_file.asm");
    std::ofstream(path) << "        org 40h\nloop:   mvi a, 7\n        hlt\n";
    ui.click("Open Code Editor");
    ui.click("Extended syntax");
    ui.gui().fileChoice.answerNextWith(path);
    ui.click("Load File");
    ui.pass();
    ASSERT_TRUE(ui.gui().state.report.program.fileLoaded)
        << (ui.gui().state.report.program.fileLoadError ? ui.gui().state.report.program.fileLoadError->message
                                                        : "");
    EXPECT_EQ(ui.simulator().pc, 0x40);
    ui.click("Extended syntax");
    ui.click("Reload");
    EXPECT_TRUE(ui.gui().state.report.program.fileLoaded);
    ASSERT_TRUE(ui.gui().state.report.program.fileLoadError.has_value());
    EXPECT_TRUE(ui.gui().state.report.program.fileLoadError->assemblesInExtendedSyntax);
    EXPECT_EQ(ui.simulator().pc, 0x40);
    ui.click("Load in extended syntax");
    EXPECT_TRUE(ui.gui().state.editor.extendedSyntax);
    EXPECT_FALSE(ui.gui().state.report.program.fileLoadError.has_value());
    EXPECT_EQ(ui.simulator().pc, 0x40);
    std::filesystem::remove(path);
}

// The settings file entry is read into the window and written back from it; unknown values are
// ignored. The CPU rules read are the machine's from the main loop's next pass on.
TEST_F(SyntaxInTheWindow, SettingsAreReadFromAndWrittenToTheSettingsFile) {
    ImGui::LoadIniSettingsFromMemory("[Kestrin][Settings]\nExtendedSyntax=1\nCpuRules=intel\n");
    ui.pass();
    EXPECT_TRUE(ui.gui().state.editor.extendedSyntax);
    EXPECT_EQ(ui.simulator().rules(), CpuRules::INTEL_8085);

    ui.click("##rules-kestrin");
    EXPECT_EQ(ui.simulator().rules(), CpuRules::KESTRIN);
    const std::string written = ImGui::SaveIniSettingsToMemory();
    EXPECT_NE(written.find("[Kestrin][Settings]\nExtendedSyntax=1\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nCpuRules=kestrin\n"), std::string::npos) << written;

    ImGui::LoadIniSettingsFromMemory("[Kestrin][Settings]\nExtendedSyntax=0\nCpuRules=z80\n");
    ui.pass();
    EXPECT_FALSE(ui.gui().state.editor.extendedSyntax);
    EXPECT_EQ(ui.simulator().rules(), CpuRules::KESTRIN);
}

// The radio choice in the Register View switches the engine's rules: the flags byte of a reset
// machine shows the data sheet's always-one bit 1 under the Intel rules.
TEST_F(SyntaxInTheWindow, CpuRulesChoiceSwitchesTheEngine) {
    ui.click("##rules-intel");
    EXPECT_EQ(ui.simulator().rules(), CpuRules::INTEL_8085);
    enterProgram("MVI A, 0FFH\nINR A\nHLT\n");
    ui.gui().state.requests.executeAllPressed();
    ui.pass(3);
    ASSERT_TRUE(ui.simulator().isHalted());
    const FlagLayout& layout = ui.simulator().flagLayout();
    EXPECT_EQ(ui.simulator().flags & layout.z, layout.z);
    EXPECT_EQ(ui.simulator().flags & 0x02, 0x02);
}

} // namespace
