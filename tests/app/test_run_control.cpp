// Program loading and run control, one pass at a time, without a window: what the buttons of the
// Controls panel and the code editor make the main loop execute.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "tests/app/temp_file.h"
#include "tests/stream_capture.h"

namespace {

// MVI A,1 is two bytes, the rest one; after HLT (at 4) comes an INR B that only a Step reaches.
const char* const PROGRAM = "MVI A, 1\nINR A\nINR A\nHLT\nINR B\n";

enum class Source { EDITOR, FILE };
enum class Start { NO_PROGRAM, LOADED_PAUSED, RUNNING, HALTED };
enum class Button { PLAY, PAUSE, STEP, EXECUTE_ALL, RESET, RELOAD, ASSEMBLE, CHOOSE_FILE };

std::string writeProgramFile() {
    const std::string path = tempPath("run_control_program.asm");
    std::ofstream(path) << PROGRAM;
    return path;
}

class RunControl : public ::testing::Test {
  protected:
    ~RunControl() override { std::filesystem::remove(tempPath("run_control_program.asm")); }

    // Runs one pass and returns the number of instructions it executed.
    int pass() {
        capture.clear();
        runControlPass(loop, gui, simulator);
        const std::vector<std::string> lines = capture.stdoutLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("Executing Opcode: ", 0) == 0;
        }));
    }

    void press(Button button) {
        switch (button) {
        case Button::PLAY: gui.play(); break;
        case Button::PAUSE: gui.pause(); break;
        case Button::STEP: gui.stepPressed(); break;
        case Button::EXECUTE_ALL: gui.executeAllPressed(); break;
        case Button::RESET: gui.reset(); break;
        case Button::RELOAD: gui.reload(); break;
        case Button::ASSEMBLE: assemble(PROGRAM); break;
        case Button::CHOOSE_FILE: gui.chooseFile(writeProgramFile()); break;
        }
    }

    void assemble(const char* text) {
        std::strncpy(gui.codeBuffer.data(), text, gui.codeBuffer.size() - 1);
        gui.preassemble();
    }

    void reach(Source source, Start start) {
        if (start == Start::NO_PROGRAM) return;
        press(source == Source::EDITOR ? Button::ASSEMBLE : Button::CHOOSE_FILE);
        ASSERT_EQ(pass(), 0);
        ASSERT_TRUE(loop.programLoaded);
        if (start == Start::LOADED_PAUSED) return;
        gui.play();
        ASSERT_EQ(pass(), 1);
        if (start == Start::RUNNING) return;
        while (!simulator.isHalted())
            ASSERT_EQ(pass(), 1);
    }

    StreamCapture capture;
    kestrin simulator;
    GuiState gui;
    MainLoopState loop;
};

struct Situation {
    const char* name;
    Source source;
    Start start;
    std::vector<Button> buttons;
    int executedNextPass;
    int executedPassAfter;
    bool loadedAfter;
    bool pausedAfter;
    bool executeAllAfter;
};

using enum Source;
using enum Start;
using enum Button;

// clang-format off
const Situation SITUATIONS[] = {
    // what happens                      source  start          buttons pressed     executed loaded paused execAll
    {"no program: Play sets the flag",   EDITOR, NO_PROGRAM,    {PLAY},              0, 0, false, false, false},
    {"no program: Step lapses",          EDITOR, NO_PROGRAM,    {STEP},              0, 0, false, true,  false},
    {"no program: Execute All mode",     EDITOR, NO_PROGRAM,    {EXECUTE_ALL},       0, 0, false, true,  true},
    {"Play, then load: runs at once",    EDITOR, NO_PROGRAM,    {PLAY, ASSEMBLE},    1, 1, true,  false, false},
    {"Step, then load: steps at once",   EDITOR, NO_PROGRAM,    {STEP, ASSEMBLE},    1, 0, true,  true,  false},
    {"paused: nothing runs",             EDITOR, LOADED_PAUSED, {},                  0, 0, true,  true,  false},
    {"paused: Play, one per pass",       EDITOR, LOADED_PAUSED, {PLAY},              1, 1, true,  false, false},
    {"paused: Step executes one",        EDITOR, LOADED_PAUSED, {STEP},              1, 0, true,  true,  false},
    {"paused: Step twice is one",        EDITOR, LOADED_PAUSED, {STEP, STEP},        1, 0, true,  true,  false},
    {"paused: Step, Execute All: one",   EDITOR, LOADED_PAUSED, {STEP, EXECUTE_ALL}, 1, 0, true,  true,  true},
    {"paused: Execute All alone",        EDITOR, LOADED_PAUSED, {EXECUTE_ALL},       0, 0, true,  true,  true},
    {"running: one per pass",            EDITOR, RUNNING,       {},                  1, 1, true,  false, false},
    {"running: Pause stops",             EDITOR, RUNNING,       {PAUSE},             0, 0, true,  true,  false},
    {"running: Step, running goes on",   EDITOR, RUNNING,       {STEP},              1, 1, true,  false, false},
    {"halted: Execute All is cleared",   EDITOR, HALTED,        {EXECUTE_ALL},       0, 0, true,  false, false},
    {"halted: Step runs past HLT",       EDITOR, HALTED,        {STEP},              1, 0, true,  false, false},
    {"editor: Reset loads it again",     EDITOR, RUNNING,       {RESET},             0, 0, true,  true,  false},
    {"editor: Reload loads it again",    EDITOR, RUNNING,       {RELOAD},            0, 0, true,  true,  false},
    {"file: running",                    FILE,   RUNNING,       {},                  1, 1, true,  false, false},
    {"file: paused Step executes one",   FILE,   LOADED_PAUSED, {STEP},              1, 0, true,  true,  false},
    {"file: Reset does not load again",  FILE,   RUNNING,       {RESET},             0, 0, false, true,  false},
    {"file: Reload does not load again", FILE,   RUNNING,       {RELOAD},            0, 0, false, true,  false},
    {"file chosen while loaded: listed", EDITOR, LOADED_PAUSED, {CHOOSE_FILE, PLAY}, 1, 1, true,  false, false},
};
// clang-format on

TEST_F(RunControl, WhatEachSituationExecutes) {
    for (const Situation& situation : SITUATIONS) {
        SCOPED_TRACE(situation.name);
        simulator.reset();
        gui = GuiState();
        loop = MainLoopState();
        reach(situation.source, situation.start);
        for (Button button : situation.buttons)
            press(button);
        EXPECT_EQ(pass(), situation.executedNextPass);
        EXPECT_EQ(pass(), situation.executedPassAfter);
        EXPECT_EQ(loop.programLoaded, situation.loadedAfter);
        EXPECT_EQ(gui.paused, situation.pausedAfter);
        EXPECT_EQ(gui.executeAll, situation.executeAllAfter);
    }
}

TEST_F(RunControl, ProgramRunsToHltAndStopsOnePastIt) {
    reach(Source::EDITOR, Start::HALTED);
    EXPECT_EQ(simulator.a, 3);
    EXPECT_EQ(simulator.pc, 5);
    EXPECT_EQ(simulator.b, 0);
    EXPECT_EQ(pass(), 0);
    EXPECT_EQ(simulator.pc, 5);
}

TEST_F(RunControl, ReloadKeepsTheLinesOnShowResetEmptiesThem) {
    reach(Source::FILE, Start::RUNNING);
    gui.reload();
    pass();
    EXPECT_EQ(gui.fileLines.size(), 5u);
    EXPECT_EQ(simulator.pc, 0);
    gui.reset();
    pass();
    EXPECT_TRUE(gui.fileLines.empty());
}

// "Load into Memory" puts the editor's lines on show; it must not make the main loop load the file
// that was chosen before them.
TEST_F(RunControl, LoadIntoMemoryLoadsTheEditorLinesNotAnEarlierFile) {
    press(Button::CHOOSE_FILE);
    pass();
    assemble("MVI B, 9\nHLT\n");
    gui.reset();
    pass();
    ASSERT_FALSE(loop.programLoaded);
    gui.loadIntoMemory();
    pass();
    EXPECT_EQ(gui.programLines, (std::vector<std::string>{"MVI B, 9", "HLT"}));
    EXPECT_EQ(simulator.memory()[0], 0x06); // MVI B
    EXPECT_EQ(gui.currentLine, 0);
}

// An assembly error keeps the window and the editor's text; the error waits for the user.
TEST_F(RunControl, EditorCodeThatDoesNotAssembleIsReportedNotFatal) {
    assemble("MVI A, 1\nJMP NOWHERE\n");
    gui.showAssembledCode = true;
    gui.play();
    EXPECT_EQ(pass(), 0);
    EXPECT_FALSE(loop.programLoaded);
    EXPECT_EQ(gui.editorLoadError, "Undefined symbol: NOWHERE\nin line: JMP NOWHERE");
    EXPECT_FALSE(gui.showAssembledCode);
    EXPECT_EQ(std::string(gui.codeBuffer.data()), "MVI A, 1\nJMP NOWHERE\n");
    EXPECT_EQ(capture.stderrLines(),
              (std::vector<std::string>{"Error in line: JMP NOWHERE", "Undefined symbol: NOWHERE"}));

    // Not tried again every pass...
    EXPECT_EQ(pass(), 0);
    EXPECT_TRUE(capture.stderrText().empty());
    // ...but when assembled again, here after the mistake is mended.
    assemble("MVI A, 1\nJMP 0\n");
    EXPECT_EQ(pass(), 1);
    EXPECT_TRUE(loop.programLoaded);
    EXPECT_TRUE(gui.editorLoadError.empty());
}

TEST_F(RunControl, ResetTriesFailedEditorCodeAgain) {
    assemble("FOO\n");
    pass();
    ASSERT_FALSE(gui.editorLoadError.empty());
    pass();
    EXPECT_TRUE(capture.stderrText().empty());
    gui.reset();
    pass();
    EXPECT_EQ(gui.editorLoadError, "Unknown instruction: FOO\nin line: FOO");
    EXPECT_EQ(capture.stderrLines(),
              (std::vector<std::string>{"Error in line: FOO", "Unknown instruction: FOO"}));
}

TEST_F(RunControl, FileThatCannotBeOpenedIsReportedUntilChosenAgain) {
    const std::string path = tempPath("no_such_program.asm");
    std::filesystem::remove(path);
    gui.chooseFile(path);
    pass();
    EXPECT_FALSE(loop.programLoaded);
    EXPECT_EQ(gui.fileLoadError, "Cannot open the file: " + path + " (No such file or directory)");
    EXPECT_EQ(capture.stderrText(),
              "Error: Cant Open the File ... " + path + "\nNo such file or directory\n");
    pass();
    EXPECT_TRUE(capture.stderrText().empty());

    std::ofstream(path) << PROGRAM;
    gui.chooseFile(path);
    pass();
    EXPECT_TRUE(loop.programLoaded);
    EXPECT_TRUE(gui.fileLoadError.empty());
    std::filesystem::remove(path);
}

// The current line is the one whose first byte is at the program counter, through instructions
// of one, two and three bytes, labels, comments and blank lines in a file.
TEST_F(RunControl, CurrentLineIsTheLineBeingExecuted) {
    const std::string path = tempPath("current_line.asm");
    std::ofstream(path) << "; count to two\n"   // 0
                           "START:\n"           // 1
                           "    LXI H, 2000H\n" // 2: 0..2
                           "\n"                 // 3
                           "    MVI A, 2\n"     // 4: 3..4
                           "    INR A\n"        // 5: 5
                           "    JMP END\n"      // 6: 6..8
                           "    NOP\n"          // 7: 9
                           "END:\n"             // 8
                           "    HLT\n";         // 9: 10
    gui.chooseFile(path);
    pass();
    EXPECT_EQ(gui.currentLine, 2);
    const int expectedLines[] = {4, 5, 6, 9};
    for (int line : expectedLines) {
        gui.stepPressed();
        pass();
        EXPECT_EQ(gui.currentLine, line);
        EXPECT_EQ(gui.lineAt(simulator.pc), line);
    }
    // One past the HLT no line starts.
    gui.stepPressed();
    pass();
    EXPECT_EQ(simulator.pc, 11);
    EXPECT_EQ(gui.currentLine, GuiState::NO_LINE);
    std::filesystem::remove(path);
}

TEST_F(RunControl, NoLineIsMarkedInsideAnInstructionOrForLinesThatAreNotTheProgram) {
    assemble("JMP 1\nHLT\n"); // jumps into the middle of its own three bytes
    pass();
    EXPECT_EQ(gui.currentLine, GuiState::NO_LINE); // the editor's lines are not on show yet
    gui.loadIntoMemory();
    pass();
    EXPECT_EQ(gui.currentLine, 0);
    gui.stepPressed();
    pass();
    EXPECT_EQ(simulator.pc, 1);
    EXPECT_EQ(gui.currentLine, GuiState::NO_LINE);
}

} // namespace
