// Program loading and run control, one pass at a time, without a window: what the buttons of the
// Controls panel, the code editor and the File View make the main loop load and execute.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/control/main_loop.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

// MVI A,1 is two bytes, the rest one; after HLT (at 4) comes an INR B that nothing may reach.
const char* const PROGRAM = "MVI A, 1\nINR A\nINR A\nHLT\nINR B\n";
const char* const OTHER_PROGRAM = "MVI B, 9\nHLT\n";
const char* const FILE_PROGRAM = "START:\nMVI C, 3\nHLT\n";
constexpr double FRAME = 1.0 / 60;

enum class Source { EDITOR, FILE };
enum class Start { NO_PROGRAM, LOADED_PAUSED, RUNNING, HALTED };
enum class Button {
    PLAY,
    PAUSE,
    STEP,
    EXECUTE_ALL,
    RESET,
    RELOAD,
    ASSEMBLE,
    ASSEMBLE_OTHER,
    ASSEMBLE_TYPO,
    CHOOSE_FILE,
    CHOOSE_BAD_FILE
};

class RunControl : public ::testing::Test {
  protected:
    ~RunControl() override {
        std::filesystem::remove(programFile);
        std::filesystem::remove(badFile);
    }

    // Runs one pass of a sixtieth of a second, with the panels answering its report as they do
    // before they draw, and returns the number of instructions it executed.
    int pass(double seconds = FRAME) {
        capture.clear();
        runControlPass(loop, gui, simulator, seconds);
        gui.answerReport();
        const std::vector<std::string> lines = capture.stdoutLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("Executing Opcode: ", 0) == 0;
        }));
    }

    void press(Button button) {
        switch (button) {
        case Button::PLAY: gui.requests.play(); break;
        case Button::PAUSE: gui.requests.pause(); break;
        case Button::STEP: gui.requests.stepPressed(); break;
        case Button::EXECUTE_ALL: gui.requests.executeAllPressed(); break;
        case Button::RESET: gui.requests.reset(); break;
        case Button::RELOAD: gui.requests.reload(); break;
        case Button::ASSEMBLE: assemble(PROGRAM); break;
        case Button::ASSEMBLE_OTHER: assemble(OTHER_PROGRAM); break;
        case Button::ASSEMBLE_TYPO: assemble("MVI Q, 1\nHLT\n"); break;
        case Button::CHOOSE_FILE:
            std::ofstream(programFile) << FILE_PROGRAM;
            gui.requests.chooseFile(programFile);
            break;
        case Button::CHOOSE_BAD_FILE:
            std::ofstream(badFile) << "NOP\nJMP NOWHERE\n";
            gui.requests.chooseFile(badFile);
            break;
        }
    }

    void assemble(const std::string& text) {
        gui.editor.codeBuffer = text;
        gui.requests.assemblePressed();
    }

    void reach(Source source, Start start) {
        if (start == Start::NO_PROGRAM) return;
        press(source == Source::EDITOR ? Button::ASSEMBLE : Button::CHOOSE_FILE);
        ASSERT_EQ(pass(), 0);
        ASSERT_TRUE(gui.report.program.fileLoaded);
        if (start == Start::LOADED_PAUSED) return;
        gui.requests.play();
        ASSERT_EQ(pass(), 1);
        if (start == Start::RUNNING) return;
        while (!simulator.isHalted())
            ASSERT_EQ(pass(), 1);
    }

    std::string firstListedLine() const {
        return gui.report.program.fileLines.empty() ? "" : gui.report.program.fileLines[0].text;
    }

    const std::string programFile = tempPath("run_control_program.asm");
    const std::string badFile = tempPath("run_control_bad.asm");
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
    std::uint16_t pcAfter;
    const char* listedFirst; // what the File View lists first afterwards
};

using enum Source;
using enum Start;
using enum Button;

// clang-format off
const Situation SITUATIONS[] = {
    // what happens                           source start          buttons pressed              executed loaded paused execAll pc listed first
    {"no program: Play does nothing",         EDITOR, NO_PROGRAM,    {PLAY},                     0, 0, false, true,  false, 0, ""},
    {"no program: Step does nothing",         EDITOR, NO_PROGRAM,    {STEP},                     0, 0, false, true,  false, 0, ""},
    {"no program: Execute All does nothing",  EDITOR, NO_PROGRAM,    {EXECUTE_ALL},              0, 0, false, true,  false, 0, ""},
    {"no program: Assemble loads, paused",    EDITOR, NO_PROGRAM,    {ASSEMBLE},                 0, 0, true,  true,  false, 0, "MVI A, 1"},
    {"Play, then Assemble: paused at start",  EDITOR, NO_PROGRAM,    {PLAY, ASSEMBLE},           0, 0, true,  true,  false, 0, "MVI A, 1"},
    {"no program: Load File loads, paused",   FILE,   NO_PROGRAM,    {CHOOSE_FILE},              0, 0, true,  true,  false, 0, "START:"},
    {"paused: nothing runs",                  EDITOR, LOADED_PAUSED, {},                         0, 0, true,  true,  false, 0, "MVI A, 1"},
    {"paused: Play, one per frame at 60/s",   EDITOR, LOADED_PAUSED, {PLAY},                     1, 1, true,  false, false, 3, "MVI A, 1"},
    {"paused: Step executes one",             EDITOR, LOADED_PAUSED, {STEP},                     1, 0, true,  true,  false, 2, "MVI A, 1"},
    {"paused: Step twice is one",             EDITOR, LOADED_PAUSED, {STEP, STEP},               1, 0, true,  true,  false, 2, "MVI A, 1"},
    {"paused: Execute All runs to HLT",       EDITOR, LOADED_PAUSED, {EXECUTE_ALL},              4, 0, true,  true,  false, 5, "MVI A, 1"},
    {"running: one per frame",                EDITOR, RUNNING,       {},                         1, 1, true,  false, false, 4, "MVI A, 1"},
    {"running: Pause stops",                  EDITOR, RUNNING,       {PAUSE},                    0, 0, true,  true,  false, 2, "MVI A, 1"},
    {"running: Step pauses after one",        EDITOR, RUNNING,       {STEP},                     1, 0, true,  true,  false, 3, "MVI A, 1"},
    {"running: Execute All runs to HLT",      EDITOR, RUNNING,       {EXECUTE_ALL},              3, 0, true,  true,  false, 5, "MVI A, 1"},
    {"halted: Play executes nothing",         EDITOR, HALTED,        {PLAY},                     0, 0, true,  true,  false, 5, "MVI A, 1"},
    {"halted: Step executes nothing",         EDITOR, HALTED,        {STEP},                     0, 0, true,  true,  false, 5, "MVI A, 1"},
    {"halted: Execute All executes nothing",  EDITOR, HALTED,        {EXECUTE_ALL},              0, 0, true,  true,  false, 5, "MVI A, 1"},
    {"halted: Reload starts again",           EDITOR, HALTED,        {RELOAD},                   0, 0, true,  true,  false, 0, "MVI A, 1"},
    {"running: Assemble replaces at once",    EDITOR, RUNNING,       {ASSEMBLE_OTHER},           0, 0, true,  true,  false, 0, "MVI B, 9"},
    {"running: typo keeps the program",       EDITOR, RUNNING,       {ASSEMBLE_TYPO},            1, 1, true,  false, false, 4, "MVI A, 1"},
    {"running: Reset unloads",                EDITOR, RUNNING,       {RESET},                    0, 0, false, true,  false, 0, ""},
    {"Reset, then Play: nothing runs",        EDITOR, RUNNING,       {RESET, PLAY},              0, 0, false, true,  false, 0, ""},
    {"Reset, then Reload: nothing to reload", EDITOR, RUNNING,       {RESET, RELOAD},            0, 0, false, true,  false, 0, ""},
    {"running: Reload returns to the start",  EDITOR, RUNNING,       {RELOAD},                   0, 0, true,  true,  false, 0, "MVI A, 1"},
    {"running: Load File replaces it",        EDITOR, RUNNING,       {CHOOSE_FILE},              0, 0, true,  true,  false, 0, "START:"},
    {"running: a bad file keeps the program", EDITOR, RUNNING,       {CHOOSE_BAD_FILE},          1, 1, true,  false, false, 4, "MVI A, 1"},
    {"file: a failed Reload keeps it running",FILE,   RUNNING,       {CHOOSE_BAD_FILE, RELOAD},  1, 0, true,  true,  false, 3, "START:"},
    {"file: running",                         FILE,   RUNNING,       {},                         1, 0, true,  true,  false, 3, "START:"},
    {"file: Reload returns to the start",     FILE,   HALTED,        {RELOAD},                   0, 0, true,  true,  false, 0, "START:"},
    {"file: Reset unloads",                   FILE,   RUNNING,       {RESET},                    0, 0, false, true,  false, 0, ""},
    {"file: Assemble replaces it",            FILE,   LOADED_PAUSED, {ASSEMBLE},                 0, 0, true,  true,  false, 0, "MVI A, 1"},
};
// clang-format on

TEST_F(RunControl, WhatEachSituationLoadsAndExecutes) {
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
        EXPECT_EQ(gui.report.program.fileLoaded, situation.loadedAfter);
        EXPECT_EQ(gui.report.runState.paused, situation.pausedAfter);
        EXPECT_EQ(gui.report.runState.executeAll, situation.executeAllAfter);
        EXPECT_EQ(simulator.pc, situation.pcAfter);
        EXPECT_EQ(firstListedLine(), situation.listedFirst);
    }
}

// Assembling over a loaded program replaces it whole and starts it as the machine starts.
TEST_F(RunControl, AssembleReturnsTheMachineToItsStartKeepingOtherMemory) {
    reach(Source::EDITOR, Start::HALTED);
    simulator.memory()[0x2000] = 0x42;
    simulator.sp = 0x1234;
    assemble(OTHER_PROGRAM);
    pass();
    EXPECT_EQ(simulator.a, 0);
    EXPECT_EQ(simulator.pc, 0);
    EXPECT_EQ(simulator.sp.get(), 0xFFFF);
    EXPECT_FALSE(simulator.isHalted());
    EXPECT_EQ(loop.steps, 0u);
    EXPECT_EQ(simulator.memory()[0], 0x06); // MVI B
    EXPECT_EQ(simulator.memory()[0x2000], 0x42);
    EXPECT_TRUE(gui.editor.showAssembledCode);
    EXPECT_EQ(gui.report.assembly.assembledLines,
              (std::vector<std::string>{"0000  06 09      MVI B, 9", "0002  76         HLT",
                                        "Total size: 3 bytes"}));
}

// A typo names its line in the editor's own numbering (comments and blank lines count), selects
// it, and leaves the loaded program, its listing and every byte of memory as they were.
TEST_F(RunControl, EditorTypoChangesNothingAndNamesItsLine) {
    reach(Source::EDITOR, Start::RUNNING);
    const std::vector<std::uint8_t> before(&simulator.memory()[0], &simulator.memory()[0] + 16);
    assemble("; typo below\n\nmvi b, 2\nmvi q, 2\nhlt\n");
    EXPECT_EQ(pass(), 1);
    ASSERT_TRUE(gui.report.assembly.editorError.has_value());
    EXPECT_EQ(gui.report.assembly.editorError->lineNumber, 4);
    EXPECT_EQ(gui.report.assembly.editorError->lineText, "MVI Q, 2");
    EXPECT_EQ(gui.editor.editorLineToSelect, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(&simulator.memory()[0], &simulator.memory()[0] + 16), before);
    EXPECT_EQ(firstListedLine(), "MVI A, 1");
    EXPECT_FALSE(gui.editor.showAssembledCode);
    EXPECT_EQ(gui.editor.codeBuffer, "; typo below\n\nmvi b, 2\nmvi q, 2\nhlt\n");

    assemble("mvi b, 2\nhlt\n");
    pass();
    EXPECT_FALSE(gui.report.assembly.editorError.has_value());
    EXPECT_EQ(firstListedLine(), "MVI B, 2");
}

TEST_F(RunControl, EmptyEditorIsAnErrorAndLoadsNothing) {
    assemble("; nothing here\n\n");
    pass();
    ASSERT_TRUE(gui.report.assembly.editorError.has_value());
    EXPECT_EQ(gui.report.assembly.editorError->message, "No valid instructions found");
    EXPECT_FALSE(gui.report.program.fileLoaded);
}

// A file's error shows in the File View with its line; the program in memory stays loaded and
// runnable; mended on disk, the failed file comes in with Reload.
TEST_F(RunControl, BadFileKeepsTheProgramAndReloadTakesItOnceMended) {
    reach(Source::EDITOR, Start::LOADED_PAUSED);
    press(Button::CHOOSE_BAD_FILE);
    pass();
    EXPECT_TRUE(gui.report.program.fileLoaded);
    EXPECT_EQ(firstListedLine(), "MVI A, 1");
    ASSERT_TRUE(gui.report.program.fileLoadError.has_value());
    EXPECT_EQ(gui.report.program.fileLoadError->lineNumber, 2);
    EXPECT_EQ(gui.report.program.fileLoadError->lineText, "JMP NOWHERE");
    EXPECT_EQ(gui.report.program.fileLoadError->message, "Undefined symbol: NOWHERE");
    EXPECT_EQ(gui.report.program.reloadSource().path, badFile);
    gui.requests.stepPressed();
    EXPECT_EQ(pass(), 1);

    std::ofstream(badFile) << "NOP\nJMP 0\n";
    gui.requests.reload();
    pass();
    EXPECT_TRUE(gui.report.program.fileLoaded);
    EXPECT_FALSE(gui.report.program.fileLoadError.has_value());
    EXPECT_EQ(firstListedLine(), "NOP");
}

TEST_F(RunControl, FileThatCannotBeOpenedIsReported) {
    const std::string path = tempPath("no_such_program.asm");
    std::filesystem::remove(path);
    gui.requests.chooseFile(path);
    pass();
    EXPECT_FALSE(gui.report.program.fileLoaded);
    ASSERT_TRUE(gui.report.program.fileLoadError.has_value());
    EXPECT_EQ(gui.report.program.fileLoadError->message,
              "Cannot open the file: " + path + " (No such file or directory)");
    EXPECT_EQ(gui.report.program.fileLoadError->lineNumber, 0);
}

// A file of blank lines only holds no instruction but is a program, as a file of comments is:
// it loads without an error and writes no byte.
TEST_F(RunControl, FileOfBlankLinesOnlyLoadsAndWritesNothing) {
    for (const std::string text : {"\n \t\r\n\n", "; nothing yet\n"}) {
        const std::string path = tempPath("blank.asm");
        std::ofstream(path) << text;
        gui.requests.chooseFile(path);
        pass();
        std::filesystem::remove(path);
        EXPECT_TRUE(gui.report.program.fileLoaded) << text;
        EXPECT_FALSE(gui.report.program.fileLoadError.has_value()) << text;
        EXPECT_EQ(simulator.loadedProgram().size(), 0u) << text;
        EXPECT_EQ(capture.stdoutText().find("Loaded at"), std::string::npos) << text;
    }
}

// Reload reads a file again from disk, so an edit made in another editor is picked up...
TEST_F(RunControl, ReloadReadsTheFileAgain) {
    reach(Source::FILE, Start::HALTED);
    std::ofstream(programFile) << "MVI D, 4\nHLT\n";
    gui.requests.reload();
    pass();
    EXPECT_EQ(firstListedLine(), "MVI D, 4");
    EXPECT_EQ(simulator.memory()[0], 0x16); // MVI D
}

// ...while editor code comes back as it was last assembled, not as it has been edited since.
TEST_F(RunControl, ReloadOfEditorCodeTakesTheLastAssembledText) {
    reach(Source::EDITOR, Start::HALTED);
    gui.editor.codeBuffer = "MVI B, 9\nHLT\n";
    gui.requests.reload();
    pass();
    EXPECT_EQ(firstListedLine(), "MVI A, 1");
    EXPECT_FALSE(simulator.isHalted());
    EXPECT_EQ(simulator.pc, 0);
}

TEST_F(RunControl, StepsCountFromTheLoadOrReload) {
    reach(Source::EDITOR, Start::HALTED);
    EXPECT_EQ(loop.steps, 4u);
    gui.requests.reload();
    pass();
    EXPECT_EQ(loop.steps, 0u);
}

// The marked line is the line of the next instruction, through instructions of one, two and three
// bytes, labels, comments and blank lines; once halted, it is the HLT's line.
TEST_F(RunControl, CurrentLineIsTheLineBeingExecutedThenTheHlt) {
    std::ofstream(programFile) << "; count to two\n"   // 0
                                  "START:\n"           // 1
                                  "    LXI H, 2000H\n" // 2: 0..2
                                  "\n"                 // 3
                                  "    MVI A, 2\n"     // 4: 3..4
                                  "    INR A\n"        // 5: 5
                                  "    JMP END\n"      // 6: 6..8
                                  "    NOP\n"          // 7: 9
                                  "END:\n"             // 8
                                  "    HLT\n";         // 9: 10
    gui.requests.chooseFile(programFile);
    pass();
    EXPECT_EQ(gui.report.program.currentLine, 2);
    EXPECT_EQ(gui.report.program.fileLines[2].number, 3);
    EXPECT_EQ(gui.report.program.fileLines[2].address, 0);
    EXPECT_EQ(gui.report.program.fileLines[1].address, std::nullopt);
    for (int line : {4, 5, 6, 9}) {
        gui.requests.stepPressed();
        pass();
        EXPECT_EQ(gui.report.program.currentLine, line);
    }
    gui.requests.stepPressed();
    pass();
    EXPECT_TRUE(simulator.isHalted());
    EXPECT_EQ(simulator.pc, 11);
    EXPECT_EQ(markedAddress(simulator), 10);
    EXPECT_EQ(gui.report.program.currentLine, 9);
}

// Play owes speed x time instructions; the first is due at once.
TEST_F(RunControl, PlayRunsAtTheChosenSpeed) {
    struct Case {
        int speed;
        int expected; // in one second of sixtieths
    };
    for (const Case& c : {Case{1, 1}, Case{60, 60}, Case{1000, 984}}) {
        SCOPED_TRACE(c.speed);
        simulator.reset();
        gui = GuiState();
        loop = MainLoopState();
        assemble("LOOP:\nINR A\nJMP LOOP\n");
        pass();
        gui.controls.speed = c.speed;
        gui.requests.play();
        int executed = 0;
        for (int i = 0; i < 60; ++i)
            executed += pass();
        EXPECT_NEAR(executed, c.expected, 1);
    }
}

// Execute All on an endless loop gives each pass one slice and keeps running until Pause.
TEST_F(RunControl, ExecuteAllYieldsEachPassUntilPaused) {
    assemble("LOOP:\nINR A\nJMP LOOP\n");
    pass();
    gui.requests.executeAllPressed();
    EXPECT_GT(pass(), 1);
    EXPECT_TRUE(gui.report.runState.executeAll);
    EXPECT_FALSE(gui.report.runState.paused);
    EXPECT_GT(pass(), 1);
    gui.requests.pause();
    EXPECT_EQ(pass(), 0);
    EXPECT_FALSE(gui.report.runState.executeAll);
}

// The debugger's stop addresses: Execute All stops before one and resumes through it.
TEST_F(RunControl, ExecuteAllStopsBeforeAStopAddressAndResumesThroughIt) {
    assemble(PROGRAM);
    pass();
    gui.program.stopAddresses = {3};
    gui.requests.executeAllPressed();
    EXPECT_EQ(pass(), 2);
    EXPECT_EQ(simulator.pc, 3);
    EXPECT_TRUE(gui.report.runState.paused);
    gui.requests.executeAllPressed();
    EXPECT_EQ(pass(), 2);
    EXPECT_TRUE(simulator.isHalted());
}

} // namespace
