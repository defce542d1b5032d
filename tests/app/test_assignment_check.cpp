// File > Open Assignment and Check, driven through the window as a student works it: the task
// beside the editor, the visible cases checked on the editor's text, the hidden ones never read
// in, an endless program checked a slice a frame, and a broken file named with its line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

// A student's copy: two visible cases, a hidden one and a generated one whose answers only the
// reference solution knows, and no solution.asm beside it.
const std::string ASSIGNMENT = R"(title = "Add two bytes"
task = "Add the bytes at 2050H and 2051H into 2052H."
reference = "solution.asm"
[[case]]
name = "small numbers"
setup.memory = [{ at = 0x2050, bytes = [0x12, 0x34] }]
expect.memory = [{ at = 0x2052, bytes = [0x46] }]
[[case]]
name = "a carry out"
setup.memory = [{ at = 0x2050, bytes = [0xF0, 0x20] }]
expect.memory = [{ at = 0x2052, bytes = [0x10] }]
expect.registers = { B = 0x20 }
[[case]]
name = "secret overflow"
hidden = true
setup.memory = [{ at = 0x2050, bytes = [0xFF, 0xFF] }]
expect.memory = [{ at = 0x2052, bytes = [0xFE] }]
[[case]]
name = "random pairs"
repeat = 3
random.memory = [{ at = 0x2050, count = 2 }]
expect.from_reference = { memory = [{ at = 0x2052, count = 1 }] }
)";

class AssignmentCheckTest : public ::testing::Test {
  protected:
    void openAssignment(const std::string& name) {
        ui.gui().answerNextDialog(FileChoice::Purpose::OPEN, (folder / name).string());
        ui.click("File");
        ui.click("Open Assignment...");
        ui.pass(2);
    }
    void typeProgram(const std::string& text) {
        ui.click("##sourcecode");
        ui.key("Ctrl+A");
        ui.type(text);
    }
    // Passes until the Check under way has ended; false if it had not after `passes`.
    bool checkEnds(int passes) {
        for (int pass = 0; pass < passes && assignment().isChecking(); ++pass)
            ui.pass();
        return !assignment().isChecking();
    }
    const AssignmentCheck& assignment() { return ui.gui().state.assignment; }

    StreamCapture capture;
    TempFolder folder{"kestrin_assignment_check"};
    GuiHarness ui;
};

} // namespace

TEST_F(AssignmentCheckTest, TheTaskShowsBesideTheEditorAndCheckRunsOnlyTheVisibleCases) {
    folder.write("assignment.toml", ASSIGNMENT);
    openAssignment("assignment.toml");
    ASSERT_TRUE(assignment().isOpen()) << assignment().openError;
    EXPECT_TRUE(ui.gui().state.editor.showCodeEditor);
    // The hidden case and the generated one were never read into the window, only counted.
    EXPECT_EQ(assignment().visibleCases(), 2u);
    EXPECT_EQ(assignment().assignment().hiddenCases, 1u);
    EXPECT_EQ(assignment().assignment().referenceCases, 1u);
    for (const PreparedCase& one : assignment().grader->cases())
        EXPECT_FALSE(one.hidden) << one.name;
    const std::string shown = ui.frameText();
    EXPECT_NE(shown.find("Add the bytes at 2050H and 2051H into 2052H."), std::string::npos);
    EXPECT_NE(shown.find("1 hidden case is graded only when you hand in your work"), std::string::npos);
    EXPECT_EQ(shown.find("secret overflow"), std::string::npos);

    // Lower case, as students type: the editor's text is taken as Assemble takes it. It is never
    // assembled into the window's machine, which stays as it was.
    typeProgram("lda 2050h\nmov b, a\nlda 2051h\nadd b\nsta 2052h\nhlt\n");
    ui.click("Check");
    ASSERT_TRUE(checkEnds(100));
    ASSERT_TRUE(assignment().lastResult.has_value());
    const SubmissionResult& result = *assignment().lastResult;
    ASSERT_EQ(result.cases.size(), 2u);
    EXPECT_EQ(result.cases[0].name, "small numbers");
    EXPECT_TRUE(result.cases[0].passed()) << result.cases[0].reason;
    EXPECT_EQ(result.cases[0].tStates, 13u + 4 + 13 + 4 + 13 + 5);
    EXPECT_EQ(result.cases[1].verdict, Verdict::WRONG_VALUES);
    EXPECT_EQ(result.cases[1].reason, "register B is F0, expected 20");
    EXPECT_FALSE(ui.gui().state.report.program.fileLoaded);
    EXPECT_EQ(ui.simulator().pc, 0);
    EXPECT_EQ(capture.stderrText().find("kestrin instance deconstructed"), std::string::npos);
    const std::string table = ui.frameText();
    EXPECT_NE(table.find("1 of 2 cases passed"), std::string::npos);
    EXPECT_NE(table.find("register B: 20"), std::string::npos);

    // A text that does not assemble fails every case with the assembler's message and line.
    typeProgram("lda 2050h\nmov q, a\n");
    ui.click("Check");
    ASSERT_TRUE(checkEnds(100));
    EXPECT_EQ(assignment().lastResult->cases[0].verdict, Verdict::ASSEMBLY_ERROR);
    EXPECT_EQ(assignment().lastResult->cases[0].reason.rfind("line 2: ", 0), 0u);
}

// An endless program runs a slice of each pass until the assignment's budget stops it; the window
// draws its frames meanwhile, and Stop ends a Check at once.
TEST_F(AssignmentCheckTest, AnEndlessProgramIsCheckedASliceAPassUntilItsBudgetRunsOut) {
    folder.write("endless.toml", "max_steps = 20000000\nmax_t_states = 1000000000\ntime_limit = 60\n"
                                 "[[case]]\nname = \"stops\"\n");
    openAssignment("endless.toml");
    ASSERT_TRUE(assignment().isOpen()) << assignment().openError;
    typeProgram("LOOP:\nJMP LOOP\n");
    ui.click("Check");
    EXPECT_TRUE(assignment().isChecking());
    EXPECT_NE(ui.frameText().find("Checking case 1 of 1"), std::string::npos);
    ui.click("##stopCheck");
    EXPECT_FALSE(assignment().isChecking());
    EXPECT_FALSE(assignment().lastResult.has_value());

    ui.click("Check");
    ASSERT_TRUE(checkEnds(10000));
    const CaseResult& stopped = assignment().lastResult->cases.at(0);
    EXPECT_EQ(stopped.verdict, Verdict::STEP_LIMIT);
    EXPECT_EQ(stopped.reason, "the program was still running after 20000000 steps (an endless loop?)");
}

TEST_F(AssignmentCheckTest, AMistakeInTheFileOrAFifoIsNamedAndTheAssignmentOpenBeforeStays) {
    folder.write("assignment.toml", ASSIGNMENT);
    folder.write("broken.toml", "title = \"x\"\n[[case]]\nexpect.registers = { Q = 1 }\n");
    openAssignment("assignment.toml");
    openAssignment("broken.toml");
    EXPECT_EQ(assignment().openError.find((folder / "broken.toml").string() + ":3:"), 0u)
        << assignment().openError;
    EXPECT_EQ(assignment().assignment().title, "Add two bytes");
    EXPECT_NE(ui.frameText().find("Cannot open the assignment"), std::string::npos);
    // A FIFO would wait for a writer, and the window with it: it is refused unread.
    ASSERT_EQ(::mkfifo((folder / "pipe.toml").c_str(), 0600), 0);
    openAssignment("pipe.toml");
    EXPECT_EQ(assignment().openError, (folder / "pipe.toml").string() + ": a FIFO (named pipe), not a file");
    EXPECT_EQ(assignment().assignment().title, "Add two bytes");
}

// An assignment that reports the warnings that teach shows them under the case's reason, as the
// grader will report them.
TEST_F(AssignmentCheckTest, TheWarningsAnAssignmentReportsShowUnderTheirCase) {
    folder.write("warned.toml", "warnings = \"report\"\nmax_steps = 100\n[[case]]\nname = \"sum\"\n"
                                "expect.memory = [{ at = 0x2052, bytes = [0] }]\n");
    openAssignment("warned.toml");
    ASSERT_TRUE(assignment().isOpen()) << assignment().openError;
    EXPECT_NE(ui.frameText().find("the grader reports the warnings your program gives"), std::string::npos);
    typeProgram("lda 2050h\nmov b, a\nlda 2051h\nadd b\nsta 2052h\n");
    ui.click("Check");
    ASSERT_TRUE(checkEnds(100));
    const std::string warning =
        "warning [run-off-end]: execution ran on past this instruction into 000B, which "
        "holds no instruction of the program (is a HLT or a jump missing?) (line 5)";
    EXPECT_EQ(assignment().lastResult->cases.at(0).warnings, std::vector<std::string>{warning});
    EXPECT_NE(ui.frameText().find(warning), std::string::npos) << ui.frameText();
}
