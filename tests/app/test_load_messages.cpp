// What the window says about a program it loads: every error of one that does not assemble, in
// the File View or under the code editor, each with its line in the program and its hint, and
// clicking an error shows its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

// Three mistakes, on lines 3, 5 and 6 of the file (line 1 is a comment). The second one's message
// names the token's column (8), which the window must never take for its line.
const std::string THREE_MISTAKES = "; three mistakes\n"
                                   "MVI A, 5\n"
                                   "FOO B\n"
                                   "MVI B, 7\n"
                                   "MVI C, :5\n"
                                   "ADD C, B\n"
                                   "HLT\n";

class LoadMessages : public ::testing::Test {
  protected:
    void loadFile(const std::string& path) {
        ui.gui().fileChoice.answerNextWith(path);
        ui.click("Load File");
        ui.pass();
    }

    StreamCapture capture;
    GuiHarness ui;
};

TEST_F(LoadMessages, FileViewListsEveryErrorAndClickingOneSelectsItsLine) {
    const std::string path = tempPath("three_mistakes.asm");
    std::ofstream(path) << THREE_MISTAKES;
    loadFile(path);
    const LoadedProgram& loaded = ui.gui().state.report.program;
    ASSERT_FALSE(loaded.fileLoaded);
    ASSERT_TRUE(loaded.fileLoadError.has_value());
    const LoadFailure& failure = *loaded.fileLoadError;
    EXPECT_EQ(failure.lineNumber, 3); // the first error, as before
    ASSERT_EQ(failure.errors.size(), 3u);
    const int expectedLines[] = {3, 5, 6};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(failure.errors[i].lineNumber, expectedLines[i]) << failure.errors[i].message;
    EXPECT_EQ(failure.errors[1].lineText, "MVI C, :5");
    EXPECT_EQ(failure.errors[1].hint.rfind("a ':' cannot start an operand", 0), 0u) << failure.errors[1].hint;
    EXPECT_TRUE(failure.isFailingLine(6));
    EXPECT_FALSE(failure.isFailingLine(4));
    ASSERT_EQ(failure.lines.size(), 7u); // the file's lines, the failing ones marked
    EXPECT_EQ(ui.gui().state.program.selectedErrorLine, 3);

    ui.pass();
    EXPECT_TRUE(ui.shows("line 5: " + failure.errors[1].message));
    EXPECT_TRUE(ui.shows("!! 5  MVI C, :5"));
    EXPECT_TRUE(ui.shows("   4  MVI B, 7"));
    ui.click("##error2");
    EXPECT_EQ(ui.gui().state.program.selectedErrorLine, 5);

    // Reload reads the file again and lists its errors again; mended, it loads.
    std::ofstream(path) << "MVI A, 5\nFOO B\nHLT\n";
    ui.click("Reload");
    ASSERT_TRUE(ui.gui().state.report.program.fileLoadError.has_value());
    EXPECT_EQ(ui.gui().state.report.program.fileLoadError->errors.size(), 1u);
    EXPECT_EQ(ui.gui().state.program.selectedErrorLine, 2);
    std::ofstream(path) << "MVI A, 5\nHLT\n";
    ui.click("Reload");
    EXPECT_TRUE(ui.gui().state.report.program.fileLoaded);
    EXPECT_FALSE(ui.gui().state.report.program.fileLoadError.has_value());
    std::filesystem::remove(path);
}

// In the editor the lines are numbered as the student sees them (blank and comment lines count),
// and clicking an error selects its line in the text.
TEST_F(LoadMessages, EditorListsEveryErrorAndClickingOneSelectsItsLineInTheText) {
    ui.enterProgram(THREE_MISTAKES + "\n");
    ASSERT_TRUE(ui.gui().state.report.assembly.editorError.has_value());
    const LoadFailure& failure = *ui.gui().state.report.assembly.editorError;
    ASSERT_EQ(failure.errors.size(), 3u);
    EXPECT_EQ(failure.errors[0].lineNumber, 3);
    EXPECT_EQ(failure.errors[1].lineNumber, 5);
    EXPECT_EQ(failure.errors[2].lineNumber, 6);
    ui.pass(2);
    ui.click("##error2");
    EXPECT_EQ(ui.gui().state.editor.selectedErrorLine, 5);
    ui.pass(2);
    const ImGuiInputTextState* field = ImGui::GetInputTextState(ui.item("##sourcecode").id);
    ASSERT_NE(field, nullptr);
    const std::string text = THREE_MISTAKES + "\n";
    const int begin = static_cast<int>(text.find("MVI C, :5"));
    EXPECT_EQ(field->GetSelectionStart(), begin);
    EXPECT_EQ(field->GetSelectionEnd(), begin + 9);
}

// A program that assembles but reads a bare decimal address keeps its warning under the program,
// numbered as the editor numbers its lines; the next program without one clears it.
TEST_F(LoadMessages, WarningsShowUnderTheProgramAfterASuccessfulLoad) {
    ui.enterProgram("; read a byte\nLDA 5000\nHLT\n");
    ASSERT_FALSE(ui.gui().state.report.assembly.editorError.has_value());
    ASSERT_TRUE(ui.gui().state.report.program.fileLoaded);
    const std::vector<SourceError>& warnings = ui.gui().state.report.program.warnings;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].lineNumber, 2);
    EXPECT_EQ(warnings[0].message, "5000 is decimal (1388H); write 5000H for hexadecimal");
    EXPECT_EQ(ui.simulator().memory()[1], 0x88); // still decimal: 1388H
    ui.pass();
    EXPECT_TRUE(ui.shows("##line3")); // the program's lines stay in view above the warnings
    EXPECT_TRUE(ui.item("##line3").visible);

    ui.enterProgram("LDA 5000H\nHLT\n");
    EXPECT_TRUE(ui.gui().state.report.program.warnings.empty());
}

// "Numbers without a suffix": LDA 5000 reads 1388H as decimal (with its warning) and 5000H as
// hexadecimal, for Assemble and Load File alike; a loaded file keeps the radix it was read in
// through Reload, and the choice is kept in the settings file.
TEST_F(LoadMessages, RadixChoiceChangesWhatLdaReads) {
    ui.enterProgram("LDA 5000\nHLT\n");
    EXPECT_EQ(ui.simulator().memory()[1], 0x88);
    EXPECT_EQ(ui.simulator().memory()[2], 0x13);

    ui.click("##radix-16");
    EXPECT_EQ(ui.gui().state.editor.radix(), NumberRadix::HEXADECIMAL);
    ui.click("Assemble");
    ui.pass();
    ASSERT_TRUE(ui.gui().state.report.program.fileLoaded);
    EXPECT_EQ(ui.simulator().memory()[1], 0x00);
    EXPECT_EQ(ui.simulator().memory()[2], 0x50);
    EXPECT_TRUE(ui.gui().state.report.program.warnings.empty());

    const std::string path = tempPath("hex_kit.asm");
    std::ofstream(path) << "LDA 2000\nMVI B, 1F\nHLT\n";
    loadFile(path);
    ASSERT_TRUE(ui.gui().state.report.program.fileLoaded);
    EXPECT_EQ(ui.simulator().memory()[2], 0x20);
    EXPECT_EQ(ui.simulator().memory()[4], 0x1F);
    ui.click("##radix-10"); // the loaded file keeps the radix it was read in
    ui.click("Reload");
    ASSERT_TRUE(ui.gui().state.report.program.fileLoaded);
    EXPECT_EQ(ui.simulator().memory()[4], 0x1F);
    std::filesystem::remove(path);

    ui.click("##radix-16");
    const std::string written = ImGui::SaveIniSettingsToMemory();
    EXPECT_NE(written.find("Radix=16\n"), std::string::npos) << written;
    ImGui::LoadIniSettingsFromMemory("[Kestrin][Settings]\nRadix=10\n");
    EXPECT_EQ(ui.gui().state.editor.radix(), NumberRadix::DECIMAL);
    ImGui::LoadIniSettingsFromMemory("[Kestrin][Settings]\nRadix=16\n");
    EXPECT_EQ(ui.gui().state.editor.radix(), NumberRadix::HEXADECIMAL);
    ImGui::LoadIniSettingsFromMemory("[Kestrin][Settings]\nRadix=8\n"); // unknown: ignored
    EXPECT_EQ(ui.gui().state.editor.radix(), NumberRadix::HEXADECIMAL);
}

// Load File takes machine code: an Intel HEX file lists its disassembled lines and starts at its
// first record; a binary under any name is known by its content. "Save as HEX..." writes the
// program in memory back, and that file loads to the same bytes.
TEST_F(LoadMessages, LoadFileTakesIntelHexAndBinaryAndSaveAsHexWritesItBack) {
    const std::string hexPath = tempPath("five.hex");
    std::ofstream(hexPath) << ":030010003E057634\n:00000001FF\n";
    loadFile(hexPath);
    ASSERT_TRUE(ui.gui().state.report.program.fileLoaded)
        << (ui.gui().state.report.program.fileLoadError ? ui.gui().state.report.program.fileLoadError->message
                                                        : "");
    const std::vector<ListedLine>& lines = ui.gui().state.report.program.fileLines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "MVI A, 05H");
    EXPECT_EQ(lines[0].address, 0x0010);
    EXPECT_EQ(lines[1].text, "HLT");
    EXPECT_EQ(ui.simulator().pc, 0x0010);

    const std::string binPath = tempPath("rom.img");
    std::ofstream(binPath, std::ios::binary) << std::string("\x3E\x07\x76", 3);
    loadFile(binPath);
    ASSERT_TRUE(ui.gui().state.report.program.fileLoaded);
    EXPECT_EQ(ui.gui().state.report.program.fileLines.at(0).text, "MVI A, 07H");
    EXPECT_EQ(ui.simulator().pc, 0x0000);

    const std::string savedPath = tempPath("saved.hex");
    ui.gui().hexChoice.answerNextWith(savedPath);
    ui.click("Save as HEX...");
    ui.pass();
    EXPECT_FALSE(ui.gui().state.report.hexSave.failed) << ui.gui().state.report.hexSave.message;
    EXPECT_EQ(readFile(savedPath), ":030000003E077642\n:00000001FF\n");
    loadFile(savedPath);
    ASSERT_TRUE(ui.gui().state.report.program.fileLoaded);
    EXPECT_EQ(ui.gui().state.report.program.fileLines.at(0).text, "MVI A, 07H");

    // Neither save writes over the loaded program's own file, whatever the path it is named by.
    const std::filesystem::path saved(savedPath);
    const std::string sameFile = (saved.parent_path() / "." / saved.filename()).string();
    ui.gui().hexChoice.answerNextWith(sameFile);
    ui.click("Save as HEX...");
    ui.pass();
    EXPECT_TRUE(ui.gui().state.report.hexSave.failed);
    EXPECT_EQ(ui.gui().state.report.hexSave.message,
              "Not saved: " + sameFile + " is the loaded program's file; choose another name.");
    ui.gui().memorySaveChoice.answerNextWith(sameFile);
    ui.click("Save Memory...");
    ui.pass();
    EXPECT_TRUE(ui.gui().state.report.memoryFile.failed);
    EXPECT_EQ(readFile(savedPath), ":030000003E077642\n:00000001FF\n");

    // A broken record is refused with its line; the program loaded before stays.
    std::ofstream(hexPath) << ":030010003E057600\n:00000001FF\n";
    loadFile(hexPath);
    EXPECT_TRUE(ui.gui().state.report.program.fileLoaded);
    EXPECT_EQ(ui.gui().state.report.program.fileLines.at(0).text, "MVI A, 07H");
    ASSERT_TRUE(ui.gui().state.report.program.fileLoadError.has_value());
    EXPECT_EQ(ui.gui().state.report.program.fileLoadError->lineNumber, 1);
    for (const std::string& path : {hexPath, binPath, savedPath})
        std::filesystem::remove(path);
}

} // namespace
