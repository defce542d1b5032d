// kestrin-run on the trainer kits: --board, --keys, --display, --print-board and --load-at, through
// the real binary.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/core/runner_process.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

using KitRunResult = RunnerResult;

struct KitRunner : RunnerFolderTest {
    KitRunner() : RunnerFolderTest("kestrin_kit_runner") {}
};

// A lab-record program: the count of the set bits of a byte, shown with the byte in the address
// field; RST 1 hands back to the monitor, which ends the run with status 0.
const char* const BIT_COUNT = "        LXI H,00A5H\n"
                              "        MOV A,L\n"
                              "        MVI B,0\n"
                              "        MVI C,8\n"
                              "NEXT:   RLC\n"
                              "        JNC SKIP\n"
                              "        INR B\n"
                              "SKIP:   DCR C\n"
                              "        JNZ NEXT\n"
                              "        CALL 0362H\n"
                              "        MOV A,B\n"
                              "        CALL 036EH\n"
                              "        RST 1\n";

TEST_F(KitRunner, AKitProgramShowsOnTheDisplayOnBothBoards) {
    temp.write("bits.asm", BIT_COUNT);
    for (const auto& [board, pc] : {std::pair{"kit", "PC=2019"}, std::pair{"lab", "PC=4219"}}) {
        SCOPED_TRACE(board);
        const auto lines = outputLines(
            run(std::string("--board ") + board + " --syntax extended --quiet --display --state bits.asm"),
            2);
        EXPECT_EQ(lines[0], "DISPLAY 00A5 04") << board;
        EXPECT_NE(lines[1].find(pc), std::string::npos) << lines[1];
    }
}

// The keypad workflow without a program: SUBST MEM at 2000H, MVI A,77H and RST 1 keyed in byte by
// byte, then GO 2000H EXEC runs them; RST 1 ends the run.
TEST_F(KitRunner, BytesKeyedInOnThePadRunWithGo) {
    const auto lines = outputLines(run("--board kit --quiet --display --state --keys "
                                       "\"SUBST 2 0 0 0 NEXT 3 E NEXT 7 7 NEXT C F EXEC GO 2 0 0 0 EXEC\""),
                                   2);
    EXPECT_EQ(lines[0], "DISPLAY 2000   ");
    EXPECT_EQ(lines[1].substr(0, 11), "STATE A=77 ");
    EXPECT_NE(lines[1].find("PC=2003"), std::string::npos) << lines[1];
}

TEST_F(KitRunner, PrintBoardGivesTheDocumentedFile) {
    for (const char* board : {"kit", "lab"}) {
        const KitRunResult result = run(std::string("--board ") + board + " --print-board");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, readFile(std::string(KESTRIN_SOURCE_DIR) + "/docs/boards/" + board + ".toml"));
    }
}

// A cross build embeds the Intel HEX kept beside the monitor's source: it is what the source
// assembles to.
TEST_F(KitRunner, TheKeptMonitorImageIsWhatTheSourceAssemblesTo) {
    const std::string source = std::string(KESTRIN_SOURCE_DIR) + "/board/monitor/kit_monitor";
    const KitRunResult result =
        run("--syntax extended --quiet --max-steps 0 --hex monitor.hex " + source + ".asm");
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(readFile(temp / "monitor.hex"), readFile(source + ".hex"));
}

TEST_F(KitRunner, LoadAtPlacesAProgramWithoutOrg) {
    temp.write("p.asm", "MVI A,1\nHLT\n");
    EXPECT_NE(run("--quiet --state --load-at 3000 p.asm").out.find("PC=3003"), std::string::npos);
    EXPECT_NE(run("--quiet --state --board lab --load-at 5000H p.asm").out.find("PC=5003"),
              std::string::npos);
}

TEST_F(KitRunner, OptionsThatNeedABoardOrCannotGoWithOneAreBadUsage) {
    temp.write("p.asm", "HLT\n");
    expectRefused({
        {"--keys 5 p.asm", "kestrin-run: --keys needs --board"},
        {"--display p.asm", "kestrin-run: --display needs --board"},
        {"--board kit --cpu kestrin p.asm",
         "kestrin-run: --board runs an Intel 8085 kit: --cpu can only be intel or intel-undocumented"},
        {"--board kit --keys \"5 JUMP\" p.asm", "kestrin-run: --keys takes the pad's keys: 0-F NEXT EXEC GO "
                                                "SUBST EXREG STEP RESET VECT, not '5 JUMP'"},
        {"--load-at 12345 p.asm",
         "kestrin-run: --load-at takes a hexadecimal address, 0000-FFFF, not '12345'"},
    });
    const KitRunResult missing = run("--board nowhere.toml p.asm");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "kestrin-run: --board: no board \"nowhere.toml\": not kit, not lab, and no such "
                           "file\nkestrin instance deconstructed\n");
}

} // namespace
