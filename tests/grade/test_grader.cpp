// Grading verdicts: one small program for each reason a case passes or fails, and the grader's
// own refusal of an assignment whose reference solution fails it.

#include <gtest/gtest.h>

#include "grade/assignment_file.h"
#include "grade/grader.h"
#include "log/console_log.h"
#include "tests/test_files.h"

namespace {

// Grading narrates nothing; the front ends switch the narration off before they grade.
const bool QUIET = (console::setNarrating(false), true);

// A sum of the bytes at 2050H and 2051H into 2052H, with the assignment's constraints and limits.
const std::string ASSIGNMENT = R"(
max_steps = 2000
max_t_states = 50000
[constraints]
max_bytes = 40
must_not_use = ["LHLD"]
[[case]]
name = "sum"
setup.memory = [{ at = 0x2050, bytes = [0x12, 0x34] }]
expect.memory = [{ at = 0x2052, bytes = [0x46] }]
expect.max_t_states = 200
)";

const std::string SUM = "LDA 2050H\nMOV B, A\nLDA 2051H\nADD B\nSTA 2052H\n";

std::string times(const std::string& line, int count) {
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += line;
    return lines;
}

CaseResult gradeOne(const std::string& assignment, const std::string& program) {
    const Grader grader(parseAssignment(assignment, "a.toml", "."));
    const SubmissionResult result = grader.grade("p.asm", program);
    EXPECT_EQ(result.cases.size(), 1u);
    return result.cases.at(0);
}

} // namespace

TEST(Grader, EachVerdictFromASmallProgram) {
    struct Case {
        const char* what;
        std::string assignment;
        std::string program;
        Verdict verdict;
        std::string reason; // its start
    };
    const std::string withOutputs =
        "[[case]]\nexpect.outputs = [{ port = 1, value = 5 }, { port = 1, value = 6 }]\n";
    const std::string withInputs = "[[case]]\nsetup.inputs = [{ port = 2, values = [7, 9] }]\n"
                                   "expect.registers = { A = 9, B = 7 }\n";
    const std::string atRestart = "[[case]]\nexpect.end = \"rst 1\"\n";
    const Case cases[] = {
        {"correct", ASSIGNMENT, SUM + "HLT", Verdict::PASSED, "passed"},
        {"typo", ASSIGNMENT, "LDA 2050H\nMOV Q, A\nHLT", Verdict::ASSEMBLY_ERROR, "line 2: "},
        {"too long", ASSIGNMENT, SUM + times("LXI H, 0\n", 10) + "HLT", Verdict::CONSTRAINT,
         "the program has 42 bytes; at most 40 are allowed"},
        {"forbidden", ASSIGNMENT, "LHLD 2050H\n" + SUM + "HLT", Verdict::CONSTRAINT,
         "the program must not use LHLD"},
        {"wrong sum", ASSIGNMENT, "LDA 2050H\nSTA 2052H\nHLT", Verdict::WRONG_VALUES,
         "memory 2052H is 12, expected 46"},
        {"endless loop", ASSIGNMENT, "LOOP:\nJMP LOOP", Verdict::STEP_LIMIT,
         "the program was still running after 2000"},
        {"slow", ASSIGNMENT, SUM + "MVI C, 20\nWAIT:\nDCR C\nJNZ WAIT\nHLT", Verdict::TOO_SLOW,
         "correct, but "},
        {"overwrites its own code", ASSIGNMENT, "MVI A, 76H\nSTA 0006H\nNOP\n" + SUM + "HLT",
         Verdict::WRONG_VALUES, "memory 2052H is 00, expected 46"},
        {"OUTs in order", withOutputs, "MVI A, 5\nOUT 1\nINR A\nOUT 1\nHLT", Verdict::PASSED, "passed"},
        {"an OUT missing", withOutputs, "MVI A, 5\nOUT 1\nHLT", Verdict::WRONG_VALUES,
         "OUT #2 is (none), expected port 01H = 06H"},
        {"INs take the values in turn", withInputs, "IN 2\nMOV B, A\nIN 2\nHLT", Verdict::PASSED, "passed"},
        {"HLT where RST 1 was expected", atRestart, "HLT", Verdict::WRONG_END,
         "the program ended at HLT, not at RST 1"},
        {"RST 1 back to the monitor", atRestart, "RST 1", Verdict::PASSED, "passed"},
    };
    for (const Case& c : cases) {
        const CaseResult result = gradeOne(c.assignment, c.program);
        EXPECT_EQ(result.verdict, c.verdict) << c.what << ": " << result.reason;
        EXPECT_EQ(result.reason.substr(0, c.reason.size()), c.reason) << c.what;
        EXPECT_EQ(result.points, result.passed() ? result.maxPoints : 0) << c.what;
    }
}

TEST(Grader, GeneratedCasesTakeTheReferencesAnswersSoAHardCodedOneFails) {
    const TempFolder folder("grader");
    folder.write("solution.asm", SUM + "HLT");
    const Grader grader(parseAssignment(R"(
reference = "solution.asm"
[[case]]
repeat = 8
seed = 3
points = 8
random.memory = [{ at = 0x2050, count = 2 }]
expect.from_reference = { memory = [{ at = 0x2052 }] }
)",
                                        "a.toml", folder.path().string()));
    ASSERT_EQ(grader.cases().size(), 8u);
    EXPECT_EQ(grader.grade("right", SUM + "HLT").score, 8);
    const SubmissionResult hardCoded = grader.grade("hard-coded", "MVI A, 46H\nSTA 2052H\nHLT");
    EXPECT_LT(hardCoded.score, 2);
    EXPECT_EQ(grader.grade("again", SUM + "HLT").cases[3].name, "case 1 #4");
}

TEST(Grader, AnAssignmentWhoseReferenceFailsACaseIsRefused) {
    Assignment assignment = parseAssignment(ASSIGNMENT, "a.toml", ".");
    assignment.reference = "solution.asm";
    assignment.referenceSource = "LDA 2050H\nSTA 2052H\nHLT";
    try {
        const Grader grader(assignment);
        FAIL() << "the reference's failure went unnoticed";
    } catch (const AssignmentError& error) {
        EXPECT_STREQ(error.what(),
                     "a.toml:7:1: the reference solution fails case \"sum\": memory 2052H is 12, "
                     "expected 46");
    }
}

TEST(Grader, VisibleOnlyLeavesHiddenCasesOut) {
    const Grader grader(parseAssignment(
        "[[case]]\nname = \"shown\"\n[[case]]\nname = \"secret\"\nhidden = true\n", "a.toml", "."));
    const SubmissionResult checked = grader.grade("p", "HLT", {true});
    ASSERT_EQ(checked.cases.size(), 1u);
    EXPECT_EQ(checked.cases[0].name, "shown");
    EXPECT_EQ(checked.maxScore, 1);
}

// A student's copy leaves out the hidden cases and those only the reference can answer, and reads
// no reference solution: the file alone is enough.
TEST(AssignmentFile, AStudentsCopyKeepsOnlyTheCasesItCanCheck) {
    const TempFolder folder("student_copy");
    folder.write("assignment.toml", readFile(std::filesystem::path(KESTRIN_SOURCE_DIR) / "docs" /
                                             "assignments" / "add-bytes" / "assignment.toml"));
    const Assignment copy =
        readAssignmentFile((folder / "assignment.toml").string(), AssignmentReader::STUDENT);
    ASSERT_EQ(copy.cases.size(), 2u);
    EXPECT_EQ(copy.cases[0].name, "small numbers");
    EXPECT_EQ(copy.cases[1].name, "a carry out");
    EXPECT_EQ(copy.hiddenCases, 1u);
    EXPECT_EQ(copy.referenceCases, 0u);
    EXPECT_TRUE(copy.referenceSource.empty());
    EXPECT_THROW(readAssignmentFile((folder / "assignment.toml").string()), AssignmentError);
}

// With warnings = "report" each case carries the warnings that teach its run gave, as
// kestrin-run --teach prints them; they change no verdict and no points. By default none is given.
TEST(Grader, ReportedWarningsComeWithEachCaseAndChangeNoVerdict) {
    const std::string report = "warnings = \"report\"\n" + ASSIGNMENT;
    const std::string onlyStack = "warnings = [\"stack-mismatch\"]\n" + ASSIGNMENT;
    const std::string withFlags = "warnings = \"report\"\n[[case]]\nsetup.registers = { SP = 0x0100 }\n"
                                  "setup.flags = { Z = 1 }\n";
    const std::string testsZ = "PUSH B\nPOP B\nJZ DONE\nDONE:\nHLT";
    struct Case {
        const char* what;
        std::string assignment;
        std::string program;
        Verdict verdict;
        std::vector<std::string> warnings;
    };
    const std::string runOff =
        "warning [run-off-end]: execution ran on past this instruction into 000B, which "
        "holds no instruction of the program (is a HLT or a jump missing?) (line 5)";
    const std::string unbalanced = "warning [stack-mismatch]: RET took 0000 from 3000-3001, where no CALL or "
                                   "PUSH had put a word (line 11)";
    // The RET goes back to 0000, and the program runs round again for ever: told once.
    const std::string endless =
        "warning [endless-loop]: the machine is back in a state it was in (PC 0012, every "
        "register, flag and memory byte the same) with no input that could change the "
        "next round: this loop never ends (line 9)";
    const std::string popTwice = "LXI SP, 3000H\nCALL TOTAL\nHLT\nTOTAL:\n" + SUM + "POP B\nRET\n";
    const Case cases[] = {
        {"correct", report, SUM + "HLT", Verdict::PASSED, {}},
        {"runs past its end", report, SUM, Verdict::STEP_LIMIT, {runOff}},
        {"unbalances the stack", report, popTwice, Verdict::STEP_LIMIT, {unbalanced, endless}},
        {"only the warning asked for", onlyStack, SUM, Verdict::STEP_LIMIT, {}},
        {"by default none", ASSIGNMENT, popTwice, Verdict::STEP_LIMIT, {}},
        {"the case's flags count as set", withFlags, testsZ, Verdict::PASSED, {}},
        {"a flag nothing set",
         report,
         testsZ,
         Verdict::WRONG_VALUES,
         {"warning [unset-flag]: JZ tests Z, which no instruction has set since the start: it holds what "
          "RESET "
          "left (line 3)"}},
    };
    for (const Case& c : cases) {
        const CaseResult result = gradeOne(c.assignment, c.program);
        EXPECT_EQ(result.verdict, c.verdict) << c.what << ": " << result.reason;
        EXPECT_EQ(result.warnings, c.warnings) << c.what;
    }
}
