// kestrin-run's debugger options on the real binary: where the WATCH and PROFILE lines go and
// what the run exits with, the warnings on standard error, the trace file, and the lab record with
// its sections, opened in headless Chromium for a screenshot.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/core/runner_process.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

struct Outcome {
    int status;
    std::vector<std::string> out;
    std::vector<std::string> err;
};

class RunnerDebugger : public ::testing::Test {
  protected:
    Outcome run(const std::string& arguments) {
        const RunnerResult ran = runRunnerIn(temp.path(), arguments);
        return {ran.status, StreamCapture::splitLines(ran.out), StreamCapture::splitLines(ran.err)};
    }

    TempFolder temp{"kestrin_debugger"};
};

TEST_F(RunnerDebugger, EachOptionWritesItsLinesInTheirPlaceAndEndsWithItsStatus) {
    temp.write("loop.asm",
               "; Count C down from 3\nLXI H, 2050H\nMVI C, 3\nAGAIN:\nMOV M, C\nDCR C\nJNZ AGAIN\nHLT\n");
    temp.write("forever.asm", "MVI A, 1\nHERE:\nJMP HERE\n");
    struct Case {
        std::string arguments;
        int status;
        std::vector<std::string> out;
        std::vector<std::string> err;
    };
    const std::string halted =
        "STATE A=00 B=00 C=00 D=00 E=00 H=20 L=50 PC=000B SP=FFFF FLAGS=28 HALTED=1 STEPS=12";
    const Case cases[] = {
        {"--quiet --state --watch write:2050 --ports --cycles loop.asm",
         3,
         {"WATCH write:2050 VALUE=03 PC=0005", "PORTS", "CYCLES=24",
          "STATE A=00 B=00 C=03 D=00 E=00 H=20 L=50 PC=0006 SP=FFFF FLAGS=00 HALTED=0 STEPS=3"},
         {}},
        {"--quiet --state --watch C=01 --watch read:0-FFFF loop.asm",
         3,
         {"WATCH C=01 VALUE=01 PC=0006",
          "STATE A=00 B=00 C=01 D=00 E=00 H=20 L=50 PC=0007 SP=FFFF FLAGS=00 HALTED=0 STEPS=7"},
         {}},
        {"--quiet --state --profile loop.asm",
         0,
         {"PROFILE 2 1 10 LXI H, 2050H", "PROFILE 3 1 7 MVI C, 3", "PROFILE 5 3 21 MOV M, C",
          "PROFILE 6 3 12 DCR C", "PROFILE 7 3 27 JNZ AGAIN", "PROFILE 8 1 5 HLT", halted},
         {}},
        {"--quiet --state --teach loop.asm", 0, {halted}, {}},
        {"--quiet --teach forever.asm",
         2,
         {},
         {"warning [endless-loop]: the machine is back in a state it was in (PC 0002, every register, flag "
          "and "
          "memory byte the same) with no input that could change the next round: this loop never ends (line "
          "3)",
          "kestrin-run: stopped at an endless loop after 2 instructions"}},
        {"--quiet --teach --teach-off endless-loop --max-steps 50 forever.asm",
         2,
         {},
         {"kestrin-run: stopped after the step limit of 50 instructions without reaching HLT"}},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments;
        EXPECT_EQ(outcome.out, c.out) << c.arguments;
        EXPECT_EQ(outcome.err, c.err) << c.arguments;
    }
}

TEST_F(RunnerDebugger, BadWatchpointsAndOptionsThatCannotActAreBadUsage) {
    temp.write("p.asm", "HLT\n");
    const std::pair<std::string, std::string> cases[] = {
        {"--watch write:XYZ p.asm", "kestrin-run: --watch 'write:XYZ' write takes an address or range in hex "
                                    "(write:2050, write:2000-20FF)"},
        {"--teach-off typo --teach p.asm", "kestrin-run: --teach-off names a warning: run-off-end, "
                                           "write-into-code, stack-mismatch, sp-not-set, "
                                           "mid-instruction, endless-loop or unset-flag, not 'typo'"},
        {"--teach-off endless-loop p.asm", "kestrin-run: --teach-off needs --teach"},
        {"--aim Sum p.asm", "kestrin-run: --aim needs --record"},
        {"--trace p.asm p.asm", "kestrin-run: --trace p.asm would overwrite the program p.asm"},
    };
    for (const auto& [arguments, message] : cases) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 64) << arguments;
        ASSERT_FALSE(outcome.err.empty()) << arguments;
        EXPECT_EQ(outcome.err.front(), message) << arguments;
    }
}

TEST_F(RunnerDebugger, TheTraceHoldsEveryInstructionOfTheRun) {
    temp.write("loop.asm", "MVI C, 2\nAGAIN:\nDCR C\nJNZ AGAIN\nHLT\n");
    ASSERT_EQ(run("--quiet --trace trace.csv loop.asm").status, 0);
    EXPECT_EQ(StreamCapture::splitLines(readFile(temp / "trace.csv")),
              (std::vector<std::string>{"step,pc,bytes,instruction,A,B,C,D,E,H,L,SP,FLAGS,T-states",
                                        "1,0000,0E 02,\"MVI C, 02H\",00,00,02,00,00,00,00,FFFF,00,7",
                                        "2,0002,0D,DCR C,00,00,01,00,00,00,00,FFFF,00,4",
                                        "3,0003,C2 02 00,JNZ 0002H,00,00,01,00,00,00,00,FFFF,00,10",
                                        "4,0002,0D,DCR C,00,00,00,00,00,00,00,FFFF,28,4",
                                        "5,0003,C2 02 00,JNZ 0002H,00,00,00,00,00,00,00,FFFF,28,7",
                                        "6,0006,76,HLT,00,00,00,00,00,00,00,FFFF,28,5"}));
}

TEST_F(RunnerDebugger, TheLabRecordHasItsSectionsAndOpensInABrowser) {
    temp.write("ports.asm", "; Read the switches and show them doubled on the LEDs\nIN 81H\nADD A\nOUT 01H\n"
                            "STA 2000H\nHLT\n");
    ASSERT_EQ(run("--quiet --in 81=21 --record record.html ports.asm").status, 0);
    const std::string html = readFile(temp / "record.html");
    for (const char* part :
         {"<h1>Lab record: ports.asm</h1>", "<section id=\"aim\"><h2>Aim</h2>",
          "Read the switches and show them doubled on the LEDs", "<section id=\"program\">",
          "<td>0002</td><td>87</td><td>ADD A</td>", "<section id=\"inputs\">", "Input port 81H switches: 21H",
          "<section id=\"observations\">", "<th>Z (zero)</th>", "<td>2000</td><td>42</td>",
          "<td>OUT</td><td>01</td><td>42</td>", "42 T-states", "<section id=\"result\">",
          "The program halted at 0008 after 5 instructions.", "@page { size: A4;"})
        EXPECT_NE(html.find(part), std::string::npos) << part;
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
    const std::string shot = (temp / "record.png").string();
    const std::string command =
        "timeout 120 chromium --headless --no-sandbox --disable-gpu --window-size=900,1200 "
        "--screenshot='" +
        shot + "' 'file://" + (temp / "record.html").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string png = readFile(shot);
    ASSERT_GT(png.size(), 10000u); // a page with text on it, not a blank one
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

} // namespace
