// Assignment files: every mistake reported at its line and column, and the settings read as
// written.

#include <gtest/gtest.h>

#include "grade/assignment_file.h"

namespace {

const std::string ONE_CASE = "\n[[case]]\nexpect.registers = { A = 1 }\n";

} // namespace

TEST(AssignmentFile, EveryMistakeIsReportedAtItsLineAndColumn) {
    struct Case {
        std::string text;
        std::string error; // what() after "a.toml:"
    };
    const Case cases[] = {
        {"title = \"x\"\n", "a.toml: the assignment has no [[case]]"},
        {"title = 5\n" + ONE_CASE, "a.toml:1:9: title must be a text in quotes"},
        {"tittle = \"x\"\n" + ONE_CASE, "a.toml:1:10: unknown key \"tittle\""},
        {"syntax = \"fancy\"\n" + ONE_CASE, "a.toml:1:10: syntax must be \"standard\" or \"extended\""},
        {"cpu = \"z80\"\n" + ONE_CASE,
         "a.toml:1:7: cpu must be \"kestrin\", \"intel\" or \"intel8080\", not \"z80\""},
        {"[constraints]\nmust_use = [\"ADX\"]\n" + ONE_CASE, "a.toml:2:13: \"ADX\" is no 8085 mnemonic"},
        {"[[case]]\nexpect.registers = { Q = 1 }\n",
         "a.toml:2:26: no register is named \"Q\" (A B C D E H L, BC DE HL, SP PC)"},
        {"[[case]]\nexpect.registers = { A = 256 }\n",
         "a.toml:2:26: register A must be from 0 to 255, not 256"},
        {"[[case]]\nexpect.flags = { CY = 2 }\n", "a.toml:2:23: flag CY must be true or false (or 1 or 0)"},
        {"[[case]]\nsetup.memory = [{ at = 0xFFFF, bytes = [1, 2] }]\n",
         "a.toml:2:17: the bytes run past the end of memory (FFFFH)"},
        {"[[case]]\nsetup.interrupts = [{ line = \"8.5\", at = 10 }]\n",
         "a.toml:2:30: line must be \"trap\", \"7.5\", \"6.5\" or \"5.5\", not \"8.5\""},
        {"[[case]]\nexpect.end = \"stop\"\n",
         "a.toml:2:14: end must be \"halt\", \"rst N\" (N from 0 to 7) or \"any\", not \"stop\""},
        {"[[case]]\nexpect.from_reference = { registers = [\"A\"] }\n",
         "a.toml: a case takes its expectation from_reference, but no reference is named"},
        {"reference = \"missing.asm\"\n" + ONE_CASE, "a.toml:1:13: the reference missing.asm: "},
        {"title = \"unterminated\n", "a.toml:1:"},
        {"warnings = \"loud\"\n" + ONE_CASE,
         "a.toml:1:12: warnings must be \"off\", \"report\" or a list of warning names (run-off-end, "
         "write-into-code, stack-mismatch, sp-not-set, mid-instruction, endless-loop, unset-flag), not "
         "\"loud\""},
        {"warnings = [\"run-off-end\", \"typo\"]\n" + ONE_CASE, "a.toml:1:28: warnings must be \"off\""},
    };
    for (const Case& c : cases) {
        try {
            parseAssignment(c.text, "a.toml", "/nonexistent-folder");
            ADD_FAILURE() << "no error for:\n" << c.text;
        } catch (const AssignmentError& error) {
            EXPECT_EQ(std::string(error.what()).substr(0, c.error.size()), c.error) << c.text;
        }
    }
}

TEST(AssignmentFile, SettingsAndCasesAreReadAsWritten) {
    const Assignment assignment = parseAssignment(R"(
title = "Sum"
syntax = "extended"
radix = 16
cpu = "intel"
load_address = 0x4200
max_steps = 500
[constraints]
max_bytes = 20
must_use = ["add"]
must_not_use = ["LDA"]
[[case]]
name = "first"
points = 2.5
hidden = true
setup.registers = { B = 0x12, HL = 0x2050 }
setup.flags = { CY = true }
setup.inputs = [{ port = 1, values = [5, 6] }]
setup.interrupts = [{ line = "trap", at = 40 }]
expect.outputs = [{ port = 2, value = 7, after = 10, before = 99 }]
expect.end = "rst 1"
)",
                                                  "a.toml", ".");
    EXPECT_EQ(assignment.title, "Sum");
    EXPECT_EQ(assignment.syntax, Syntax::EXTENDED);
    EXPECT_EQ(assignment.radix, NumberRadix::HEXADECIMAL);
    EXPECT_EQ(assignment.rules, CpuRules::INTEL_8085);
    EXPECT_EQ(assignment.loadAddress, 0x4200);
    EXPECT_EQ(assignment.maxSteps, 500u);
    EXPECT_EQ(assignment.constraints.mustUse, std::vector<std::string>{"ADD"});
    ASSERT_EQ(assignment.cases.size(), 1u);
    const GradingCase& first = assignment.cases[0];
    EXPECT_EQ(first.points, 2.5);
    EXPECT_TRUE(first.hidden);
    EXPECT_EQ(first.setup.registers.at("HL"), 0x2050);
    EXPECT_TRUE(first.setup.flags.at("CY"));
    EXPECT_EQ(first.setup.inputs[0].values, (std::vector<std::uint8_t>{5, 6}));
    EXPECT_EQ(first.setup.interrupts[0].line, InterruptLine::TRAP);
    ASSERT_TRUE(first.expect.outputs);
    EXPECT_EQ((*first.expect.outputs)[0].before, 99u);
    EXPECT_EQ(first.expect.end.kind, ExpectedEnd::Kind::RESTART);
    EXPECT_EQ(first.expect.end.restart, 1);
}
