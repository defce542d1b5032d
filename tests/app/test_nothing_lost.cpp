// Nothing is lost in the window: Cancel in a dialog changes nothing, and a load that fails (a file,
// the editor, Reload) leaves the program in memory loaded, listed, with its breakpoints and
// running as it was, and says why where the student acted. The real window, headless, with real
// files in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

// An endless loop, so that it is still running after any action; the HLT on line 6 is never
// reached and holds a breakpoint.
const std::string LOOPING = "MVI A, 1\nLOOP:\nINR A\nJMP LOOP\n; never reached\nHLT\n";

class NothingLost : public ::testing::Test {
  public:
    std::string path(const std::string& name) const { return (folder / name).string(); }
    // A file in the test's folder holding text; its path.
    std::string file(const std::string& name, const std::string& text) const {
        return path(folder.write(name, text));
    }

    void loadFile(const std::string& file) {
        ui.gui().fileChoice.answerNextWith(file);
        ui.click("Load File");
        ui.pass(); // an error shown for the first time sizes its box in this frame
    }

    std::vector<std::string> listed() {
        std::vector<std::string> lines;
        for (const ListedLine& line : ui.gui().state.report.program.fileLines)
            lines.push_back(line.text);
        return lines;
    }

    // The looping program loaded from its file, a breakpoint on its HLT, playing.
    void startLooping() {
        folder.write("looping.asm", LOOPING);
        loadFile(path("looping.asm"));
        ASSERT_TRUE(ui.gui().state.report.program.fileLoaded);
        ui.click("##break6");
        ASSERT_TRUE(ui.gui().state.program.hasBreakpoint(6));
        ui.click("Play");
        ASSERT_FALSE(ui.gui().state.report.runState.paused);
    }

    StreamCapture capture;
    TempFolder folder{"nothing_lost"};
    GuiHarness ui;
};

struct Case {
    const char* name;
    std::function<void(NothingLost&, GuiHarness&)> act;
    // Where the failure is reported afterwards (none for a Cancel).
    enum class Reported { NOWHERE, FILE_VIEW, EDITOR } reported;
    // The message shown, or its start ("" for a Cancel).
    std::string message;
};

} // namespace

// One table: every way to cancel or fail, each on a program that is running.
TEST_F(NothingLost, CancelAndEveryFailedLoadLeaveTheRunningProgramAsItWas) {
    using R = Case::Reported;
    const std::vector<Case> cases = {
        {"Cancel in Load File", [](NothingLost& test, GuiHarness&) { test.loadFile(""); }, R::NOWHERE, ""},
        {"Cancel in the editor's Save",
         [](NothingLost&, GuiHarness& ui) {
             ui.click("Open Code Editor");
             ui.gui().saveChoice.answerNextWith("");
             ui.click("Save");
         },
         R::NOWHERE, ""},
        {"Cancel in Save as HEX",
         [](NothingLost&, GuiHarness& ui) {
             ui.gui().hexChoice.answerNextWith("");
             ui.click("Save as HEX...");
         },
         R::NOWHERE, ""},
        {"Load File of a program with an error",
         [](NothingLost& test, GuiHarness&) { test.loadFile(test.file("broken.asm", "NOP\nJMP NOWHERE\n")); },
         R::FILE_VIEW, "Undefined symbol: NOWHERE"},
        {"Load File of a missing file",
         [](NothingLost& test, GuiHarness&) { test.loadFile(test.path("missing.asm")); }, R::FILE_VIEW,
         "Cannot open the file: "},
        {"Load File of a folder",
         [](NothingLost& test, GuiHarness&) {
             std::filesystem::create_directories(test.folder / "folder.asm");
             test.loadFile(test.path("folder.asm"));
         },
         R::FILE_VIEW, "Cannot open the file: "},
        {"Load File of a broken HEX record",
         [](NothingLost& test, GuiHarness&) {
             test.loadFile(test.file("broken.hex", ":030010003E057600\n:00000001FF\n"));
         },
         R::FILE_VIEW, "bad checksum"},
        {"Reload of the file broken on disk",
         [](NothingLost& test, GuiHarness& ui) {
             test.folder.write("looping.asm", "MVI A, 1\nLOOP:\nINR Q\nJMP LOOP\n");
             ui.click("Reload");
         },
         R::FILE_VIEW, "Undefined symbol: Q"},
        {"Assemble of a typo", [](NothingLost&, GuiHarness& ui) { ui.enterProgram("mvi q, 1\nhlt\n"); },
         R::EDITOR, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.gui().state.requests.reset();
        ui.gui().state.editor.showCodeEditor = false;
        ui.pass(2);
        startLooping();
        const std::vector<std::string> before = listed();
        const std::uint8_t firstByte = ui.simulator().memory()[0];

        c.act(*this, ui);
        const std::uint64_t steps = ui.loop().steps;
        ui.pass(3);

        const LoadedProgram& program = ui.gui().state.report.program;
        EXPECT_TRUE(program.fileLoaded);
        EXPECT_EQ(listed(), before);
        EXPECT_EQ(program.source.path, path("looping.asm"));
        EXPECT_TRUE(ui.gui().state.program.hasBreakpoint(6));
        EXPECT_FALSE(ui.gui().state.report.runState.paused) << "the program no longer runs";
        EXPECT_GT(ui.loop().steps, steps);
        EXPECT_EQ(ui.simulator().memory()[0], firstByte);
        EXPECT_EQ(ui.gui().state.report.editorSave.message, "");
        EXPECT_EQ(ui.gui().state.report.hexSave.message, "");
        EXPECT_EQ(program.fileLoadError.has_value(), c.reported == R::FILE_VIEW);
        EXPECT_EQ(ui.gui().state.report.assembly.editorError.has_value(), c.reported == R::EDITOR);
        if (c.reported == R::FILE_VIEW && program.fileLoadError) {
            EXPECT_NE(program.fileLoadError->message.find(c.message), std::string::npos)
                << program.fileLoadError->message;
            EXPECT_TRUE(ui.shows("Dismiss"));
        }
        ui.gui().state.report.assembly.editorError.reset();
    }
}

// After a failure the File View still lists the loaded program and Reload means the failed file
// until the failure is dismissed; after that, Reload reloads the program in memory again.
TEST_F(NothingLost, DismissingAFailureMakesReloadReloadTheLoadedProgram) {
    startLooping();
    folder.write("broken.asm", "NOP\nJMP NOWHERE\n");
    loadFile(path("broken.asm"));
    ASSERT_TRUE(ui.gui().state.report.program.fileLoadError.has_value());
    EXPECT_TRUE(ui.shows("##line1"));
    EXPECT_EQ(ui.gui().state.report.program.reloadSource().path, path("broken.asm"));
    ui.click("Dismiss");
    EXPECT_FALSE(ui.gui().state.report.program.fileLoadError.has_value());
    EXPECT_EQ(ui.gui().state.report.program.reloadSource().path, path("looping.asm"));
    ui.click("Reload");
    EXPECT_FALSE(ui.gui().state.report.program.fileLoadError.has_value());
    EXPECT_EQ(ui.loop().steps, 0u);
    EXPECT_TRUE(ui.gui().state.program.hasBreakpoint(6));
}

// Without a program the Register View says how to get one, never "Paused".
TEST_F(NothingLost, WithoutAProgramTheHeaderSaysHowToGetOne) {
    const std::string noProgram = "No program: assemble one or press Load File";
    std::string text = ui.frameText();
    EXPECT_NE(text.find(noProgram), std::string::npos) << text;
    EXPECT_EQ(text.find("Paused"), std::string::npos);
    ui.enterProgram("nop\nhlt\n");
    text = ui.frameText();
    EXPECT_NE(text.find("Paused: press Play or Step"), std::string::npos) << text;
    EXPECT_EQ(text.find(noProgram), std::string::npos);
    ui.click("Reset");
    EXPECT_NE(ui.frameText().find(noProgram), std::string::npos);
}

// Cancel in a dialog answers an empty list, or (zenity's) a list of one empty name: either way
// nothing is chosen.
TEST(FileDialogAnswer, CancelChoosesNothing) {
    FileChoice choice;
    const char* const zenityCancel[] = {"", nullptr};
    const char* const emptyList[] = {nullptr};
    for (const char* const* answer : {zenityCancel, emptyList}) {
        FileChoice::answer(choice.beginAsking(), answer, 0);
        EXPECT_FALSE(choice.take().has_value());
        EXPECT_FALSE(choice.isAsking());
    }
}
