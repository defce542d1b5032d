// kestrin-run's command line: options that could not act are refused, not ignored, and whatever
// of the input a refusal repeats is cut short.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/core/runner_process.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

using Outcome = RunnerResult;

struct RunnerOptions : RunnerFolderTest {
    RunnerOptions() : RunnerFolderTest("kestrin_options") {}
};

TEST_F(RunnerOptions, OptionsThatCannotActAreRefused) {
    temp.write("prog.asm", "RIM\nHLT\n");
    temp.write("prog.hex", ":02000000207668\n:00000001FF\n");
    temp.write("prog.com", std::string("\xC3\x00\x00", 3));
    const std::string longName(5000, 'p');
    expectRefused({
        // RIM reads SID only on the 8085.
        {"--sid 1 prog.asm",
         "kestrin-run: --sid needs --cpu intel: only the Intel 8085 has the SID pin that RIM reads"},
        {"--cpu intel8080 --sid 0 prog.asm",
         "kestrin-run: --sid needs --cpu intel: only the Intel 8085 has the SID pin that RIM reads"},
        // A CP/M run ends only at its jump to 0000H, and raises no interrupt line.
        {"--cpu intel --cpm --interrupt 7.5@100 prog.com",
         "kestrin-run: --cpm ends when the program jumps to 0000H: --interrupt and --stop-at-rst do not "
         "apply"},
        {"--cpm --stop-at-rst 1 prog.com", "kestrin-run: --cpm ends when the program jumps to 0000H: "
                                           "--interrupt and --stop-at-rst do not apply"},
        // An image is not assembled, so there are no warnings to print.
        {"--warnings prog.hex", "kestrin-run: --warnings are the assembler's, and prog.hex is an image"},
        // Echoes of the input are cut at 200 characters.
        {"--radix " + std::string(100'000, '7') + " prog.asm",
         "kestrin-run: --radix is 10 or 16, not '" + std::string(200, '7') + "... (100000 characters)'"},
        {"--hex " + longName + " " + longName, "kestrin-run: --hex " + std::string(200, 'p') +
                                                   "... (5000 characters) would overwrite the program " +
                                                   std::string(200, 'p') + "... (5000 characters)"},
    });
    // With the 8085's rules, the SID pin is wired and RIM reads it: A = 80H (SID in bit 7).
    const Outcome wired = run("--quiet --state --cpu intel --sid 1 prog.asm");
    EXPECT_EQ(wired.status, 0) << wired.err;
    EXPECT_NE(wired.out.find("STATE A=80"), std::string::npos) << wired.out;
}

} // namespace
