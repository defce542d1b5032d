// kestrin-run's board options through the real binary: --device lines that cannot be built are
// bad usage, told before anything runs; INTR from --interrupt answered with --intr-rst's RST.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/test_files.h"

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

Result runRunner(const TempFolder& folder, const std::string& arguments) {
    const std::string command = "cd '" + folder.path().string() + "' && '" + KESTRIN_RUNNER + "' " +
                                arguments + " > out.txt 2> err.txt";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(folder / "out.txt"),
            readFile(folder / "err.txt")};
}

TEST(RunnerDevices, ABoardThatCannotBeBuiltIsBadUsage) {
    TempFolder folder("kestrin_devices");
    folder.write("halt.asm", "HLT\n");
    const struct {
        const char* arguments;
        const char* message;
    } CASES[] = {
        {"--device 9999@40", "kestrin-run: --device 9999@40: no device kind \"9999\"; the kinds are: 8255"},
        {"--device 8255", "kestrin-run: --device 8255: a device is written KIND@ADDRESS"},
        {"--device 8253@48,clock=0",
         "kestrin-run: --device 8253@48,clock=0: 8253: clock is a frequency in hertz"},
        {"--device 8253@FE", "kestrin-run: --device 8253@FE: 8253 takes 4 ports from its address"},
        {"--device 8255@40,intra=9.5",
         "kestrin-run: --device 8255@40,intra=9.5: 8255: intra is wired to trap"},
        {"--device 8253@48,out0=ir3", "needs an 8259 on the board first"},
        {"--cpu kestrin --device 8255@40", "kestrin-run: --device puts a chip on an Intel 8085's board"},
        {"--serial --device 8255@40", "kestrin-run: --serial connects an 8251"},
    };
    for (const auto& each : CASES) {
        const Result result = runRunner(folder, std::string(each.arguments) + " halt.asm");
        EXPECT_EQ(result.status, 64) << each.arguments;
        EXPECT_NE(result.err.find(each.message), std::string::npos) << each.arguments << "\n" << result.err;
    }
}

// INTR raised at T-state 20 while the program loops with interrupts on: the board puts RST 5 on
// the bus, whose routine halts with B set. A device alone (no --cpu) brings the Intel rules.
TEST(RunnerDevices, IntrAnsweredWithTheBoardsRst) {
    TempFolder folder("kestrin_devices");
    folder.write("intr.asm", "ORG 0\nLXI SP, 3000H\nEI\nLOOP: JMP LOOP\nORG 0028H\nMVI B, 5\nHLT\n");
    const Result result =
        runRunner(folder, "--quiet --state --syntax extended --device 8255@40 --interrupt intr@20 "
                          "--intr-rst 5 --port-log ports.csv intr.asm");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("B=05"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("PC=002B"), std::string::npos) << result.out;
    EXPECT_EQ(readFile(folder / "ports.csv"), "t_states,direction,port,value\n");
}

} // namespace
