// The real kestrin-run binary, run in a temporary working folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/kestrin.h"
#include "tests/core/runner_process.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string programs = std::string(KESTRIN_SOURCE_DIR) + "/tests/programs/";

using RunResult = RunnerResult;

std::string lastLine(const std::string& text) {
    const auto lines = StreamCapture::splitLines(text);
    return lines.empty() ? "" : lines.back();
}

class Runner : public ::testing::Test {
  protected:
    std::string write(const std::string& name, const std::string& text) { return temp.write(name, text); }

    RunResult run(const std::string& arguments) { return runRunnerIn(folder, arguments); }

    TempFolder temp{"kestrin_runner"};
    const fs::path& folder = temp.path();
};

// Complete programs to HLT: the final state line says what they computed.
TEST_F(Runner, ProgramsRunToHaltAndPrintTheirState) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // 7 * 6 = 42; the last DCR C left Z and P.
        {"multiply.asm",
         "STATE A=2A B=07 C=00 D=00 E=00 H=00 L=00 PC=000F SP=FFFF FLAGS=28 HALTED=1 STEPS=23"},
        // 58 + 67 = 125 in BCD: 25 with the carry, which ACI turns into the hundreds byte 01.
        {"bcd_add.asm", "STATE A=01 B=67 C=00 D=00 E=00 H=00 L=00 PC=0011 SP=FFFF FLAGS=00 HALTED=1 STEPS=9"},
        // 20 + 22 = 42 in the subroutine; B restored by POP, SP back where LXI put it.
        {"subroutine.asm",
         "STATE A=2A B=14 C=16 D=00 E=00 H=00 L=00 PC=000B SP=2400 FLAGS=00 HALTED=1 STEPS=11"},
    };
    for (const auto& [program, state] : cases) {
        const RunResult result = run("--state " + programs + program);
        EXPECT_EQ(result.status, 0) << program << "\n" << result.err;
        EXPECT_EQ(lastLine(result.out), state) << program;
        EXPECT_EQ(result.err.find("Error"), std::string::npos) << result.err;
    }
}

TEST_F(Runner, BlockMoveWithMemoryFilesInAndOut) {
    const RunResult result = run("--state --load-memory " + programs +
                                 "block_source.csv --save-memory saved.csv " + programs + "block_move.asm");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(lastLine(result.out),
              "STATE A=74 B=20 C=04 D=30 E=04 H=00 L=00 PC=0011 SP=FFFF FLAGS=28 HALTED=1 STEPS=28");
    const std::string saved = readFile(folder / "saved.csv");
    for (const char* record : {"\n8192,K\n", "\n8195,t\n", "\n12288,K\n12289,e\n12290,s\n12291,t\n"})
        EXPECT_TRUE(contains(saved, record)) << record;
}

// The runner drives the same simulator operations as the window, so its narration is the
// narration of those operations, line for line.
TEST_F(Runner, NarrationIsThatOfTheSimulatorOperations) {
    const RunResult result = run(programs + "multiply.asm");
    ASSERT_EQ(result.status, 0);

    StreamCapture capture;
    {
        kestrin sim;
        sim.insertData("memory.csv");
        sim.loadProgramFile(programs + "multiply.asm", 0);
        sim.setStart(0, "memory.csv");
        while (!sim.isHalted())
            sim.executeNext();
    }
    EXPECT_EQ(result.out, capture.stdoutText());
    EXPECT_EQ(result.err, capture.stderrText());
}

TEST_F(Runner, LoadErrorsGiveTheLoaderMessagesAndStatusOne) {
    write("bad.asm", "MVI A, 1\n  MVI A, FOO ; load\nHLT\n");
    write("empty.asm", "");
    write("comments.txt", "; nothing\n\n   ;\n");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nothere.asm", "Error: Cant Open the File ... nothere.asm\nNo such file or directory\n"},
        {"empty.asm", "Error: No Code Found ... \n"},
        {"bad.asm", "Error in line: MVI A, FOO\nUndefined symbol: FOO\nhint: nothing defines FOO: a label is "
                    "a line of its own (FOO:); FOO EQU value needs the extended syntax\n"},
        {"--editor nothere.asm", "Error: Cant Open the File ... nothere.asm\nNo such file or directory\n"},
        {"--editor .", "Error: Cant Open the File ... .\nIs a directory\n"},
        {".", "Error: Cant Open the File ... .\nIs a directory\n"},
        {"--editor comments.txt", "Assembler Error: No valid instructions found\n"},
        {"--load-memory missing.csv bad.asm", "Error: cannot load the memory file missing.csv (missing.csv "
                                              "not found)\nNo such file or directory\n"},
    };
    for (const auto& [arguments, report] : cases) {
        const RunResult result = run("--state " + arguments);
        EXPECT_EQ(result.status, 1) << arguments;
        EXPECT_EQ(result.err, report + "kestrin instance deconstructed\n") << arguments;
        EXPECT_EQ(result.out.find("STATE"), std::string::npos) << arguments;
    }
}

// The run itself went well, but a memory file that was asked for and not written is a failure.
TEST_F(Runner, AFailedMemorySaveIsStatusOne) {
    write("halt.asm", "MVI A, 1\nSTA 2000H\nHLT\n");
    for (const std::string target : {"nofolder/saved.csv", "/dev/full"}) {
        if (target == "/dev/full" && !fs::exists(target)) continue;
        const RunResult result = run("--save-memory " + target + " halt.asm");
        EXPECT_EQ(result.status, 1) << target << "\n" << result.err;
        EXPECT_TRUE(contains(result.err, target));
    }
}

TEST_F(Runner, EditorTextIsCollectedAsTheEditorDoes) {
    write("prog.txt", "  ; lower case works from the editor\n  loop:\n\tmvi a, 5\r\n  hlt\n");
    const RunResult result = run("--editor --state prog.txt");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(lastLine(result.out),
              "STATE A=05 B=00 C=00 D=00 E=00 H=00 L=00 PC=0003 SP=FFFF FLAGS=00 HALTED=1 STEPS=2");
    // The same text as a file is taken as written: lower-case registers are no registers there.
    EXPECT_EQ(run("prog.txt").status, 1);
}

TEST_F(Runner, StepLimitEndsTheRunWithStatusTwo) {
    write("forever.asm", "LOOP:\nJMP LOOP\n");
    const RunResult result = run("--max-steps 10 --state forever.asm");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(lastLine(result.out),
              "STATE A=00 B=00 C=00 D=00 E=00 H=00 L=00 PC=0000 SP=FFFF FLAGS=00 HALTED=0 STEPS=10");
    EXPECT_TRUE(contains(result.err, "step limit of 10 instructions"));
}

// Programs written the way other 8085 tools read them: they run with --syntax extended to the
// results their comments document, and the standard syntax says how to fix every one of them.
TEST_F(Runner, ExtendedSyntaxProgramsRunToTheirDocumentedResults) {
    struct ProgramCase {
        std::string program;
        std::string state;
        std::vector<std::string> memoryRecords; // in the memory file, "address,byte" in decimal
    };
    const std::vector<ProgramCase> cases = {
        {"ext_sum_table.asm",
         "STATE A=6E B=00 C=00 D=00 E=00 H=00 L=15 PC=0010 SP=FFFF FLAGS=28 HALTED=1 STEPS=25",
         {"\n21,n\n"}},
        {"ext_count_letter.asm",
         "STATE A=00 B=02 C=0B D=00 E=0C H=01 L=0E PC=012A SP=FFFF FLAGS=28 HALTED=1 STEPS=99",
         {"\n259,H\n260,E\n"}},
        {"ext_bubble_sort.asm",
         "STATE A=9F B=03 C=00 D=00 E=00 H=21 L=04 PC=2023 SP=2400 FLAGS=28 HALTED=1 STEPS=189",
         {"\n8448,\x03\n8449,\x11\n8450,\"\n8451,Z\n8452,\x9F\n"}},
        {"ext_word_table.asm",
         "STATE A=00 B=00 C=00 D=12 E=34 H=35 L=79 PC=0014 SP=FFFF FLAGS=00 HALTED=1 STEPS=6",
         {"\n4,y\n5,5\n"}},
    };
    for (const auto& c : cases) {
        const RunResult result =
            run("--syntax extended --state --save-memory saved.csv " + programs + c.program);
        EXPECT_EQ(result.status, 0) << c.program << "\n" << result.err;
        EXPECT_EQ(lastLine(result.out), c.state) << c.program;
        const std::string saved = readFile(folder / "saved.csv");
        for (const std::string& record : c.memoryRecords)
            EXPECT_TRUE(contains(saved, record)) << c.program << ": " << record;

        const RunResult standard = run(programs + c.program);
        EXPECT_EQ(standard.status, 1) << c.program;
        EXPECT_TRUE(contains(standard.err, "\nhint: ")) << c.program;
    }
}

TEST_F(Runner, ListingFileHoldsTheListingAndTheSymbols) {
    write("prog.asm", "START:\nMVI A, 5\nSTA 2000H\nJMP START\n");
    const RunResult result = run("--listing prog.lst --max-steps 3 prog.asm");
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(readFile(folder / "prog.lst"), "0000             START:\n"
                                             "0000  3E 05      MVI A, 5\n"
                                             "0002  32 00 20   STA 2000H\n"
                                             "0005  C3 00 00   JMP START\n"
                                             "Total size: 8 bytes\n"
                                             "\n"
                                             "Symbols:\n"
                                             "0000  START\n");
    const RunResult unwritable = run("--listing nofolder/prog.lst prog.asm");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_TRUE(contains(unwritable.err, "Error: cannot write the listing nofolder/prog.lst"));
}

// Every error in line order, each as the first has always been told; the listing holds them too.
TEST_F(Runner, EveryErrorIsToldAndListed) {
    write("bad.asm", "MVI A, FOO\nNOP\nJMP START\nSTART: HLT\n");
    const RunResult result = run("--quiet --listing bad.lst bad.asm");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.err.rfind(
            "Error in line: MVI A, FOO\nUndefined symbol: FOO\nhint: nothing defines FOO: a label is a line "
            "of its own (FOO:); FOO EQU value needs the extended syntax\nError in line: JMP START\n"
            "Undefined symbol: START\nhint: line 4 defines START: beside an instruction",
            0),
        0u)
        << result.err;
    EXPECT_TRUE(
        contains(result.err, "Error in line: START: HLT\nUnexpected token type: 5 at line 1, column 6\n"));
    const std::string listing = readFile(folder / "bad.lst");
    EXPECT_EQ(listing.rfind("0000             MVI A, FOO\n      error: Undefined symbol: FOO\n      hint: "
                            "nothing defines FOO: a label is a line of its own (FOO:); FOO EQU value needs "
                            "the extended syntax\n0000  00         NOP\n",
                            0),
              0u)
        << listing;
}

// --editor drops blank and comment lines, as the editor does; a hint still names the line by its
// number in the file.
TEST_F(Runner, EditorHintsNameTheLineOfTheFile) {
    write("editor.asm", "; jump ahead\n\njmp start\n\nstart: nop\n");
    const RunResult result = run("--quiet --editor editor.asm");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(
        contains(result.err, "Undefined symbol: START\nhint: line 5 defines START: beside an instruction"));
}

// Warnings only with --warnings, so that the output stays as it was; --radix 16 reads 5000 as 5000H.
TEST_F(Runner, WarningsAndTheRadix) {
    write("prog.asm", "LDA 5000\nHLT\n");
    const RunResult plain = run("--quiet --state prog.asm");
    EXPECT_EQ(plain.err, "");
    const RunResult warned = run("--quiet --warnings prog.asm");
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.err, "Warning in line: LDA 5000\nwarning: 5000 is decimal (1388H); write 5000H for "
                          "hexadecimal\n");
    write("hex.asm", "LXI H, 2000\nMVI M, 1F\nLDA 2000\nHLT\n");
    const RunResult hex = run("--quiet --warnings --radix 16 --state hex.asm");
    EXPECT_EQ(hex.status, 0);
    EXPECT_EQ(lastLine(hex.out),
              "STATE A=1F B=00 C=00 D=00 E=00 H=20 L=00 PC=0009 SP=FFFF FLAGS=00 HALTED=1 STEPS=4");
    EXPECT_EQ(hex.err, "");
    EXPECT_EQ(run("--radix 8 prog.asm").status, 64);
}

// Hostile program files end quickly with the usual line and the cause on the next.
TEST_F(Runner, UnreadableProgramsNameTheirCause) {
    write("big.asm", std::string(17 * 1024 * 1024, '\n'));
    write("nul.txt", std::string("NOP\nH\0LT\n", 9));
    std::vector<std::pair<std::string, std::string>> cases = {
        {"big.asm", "Error: Cant Open the File ... big.asm\nFile too large\n"},
        {"--editor big.asm", "Error: Cant Open the File ... big.asm\nFile too large\n"},
        {"--editor nul.txt", "Assembler Error: NUL byte at line 2, column 2\n"},
    };
    if (fs::exists("/dev/zero"))
        cases.emplace_back("/dev/zero", "Error: Cant Open the File ... /dev/zero\nFile too large\n");
    for (const auto& [arguments, report] : cases) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, 1) << arguments;
        EXPECT_EQ(result.err, report + "kestrin instance deconstructed\n") << arguments;
    }
}

TEST_F(Runner, BadUsageIsStatus64AndHelpIsStatus0) {
    write("halt.asm", "HLT\n");
    for (const std::string arguments :
         {"", "--state", "--bogus halt.asm", "--max-steps", "--max-steps ten halt.asm",
          "--max-steps -1 halt.asm", "--save-memory", "halt.asm halt.asm", "--syntax halt.asm",
          "--syntax intel halt.asm", "--listing"}) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, 64) << arguments;
        EXPECT_TRUE(contains(result.err, "Usage: kestrin-run")) << arguments;
        EXPECT_EQ(result.out, "") << arguments;
    }
    const RunResult help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(
        help.out.rfind("Usage: kestrin-run [--editor] [--syntax standard|extended] [--listing FILE]", 0), 0u)
        << help.out;
    EXPECT_EQ(help.err, "");
}

// A delay loop timed in T-states: MVI C (7), three DCR C (4 each), JNZ taken twice (10) and not
// taken once (7), HLT (5). The figure is decimal, though the narration leaves the stream in hex.
TEST_F(Runner, CyclesLineComesJustBeforeTheStateLineOrLast) {
    write("delay.asm", "MVI C, 3\nLOOP:\nDCR C\nJNZ LOOP\nHLT\n");
    const RunResult withState = run("--cycles --state delay.asm");
    EXPECT_EQ(withState.status, 0) << withState.err;
    const auto lines = StreamCapture::splitLines(withState.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "CYCLES=51");
    EXPECT_EQ(lines.back().rfind("STATE ", 0), 0u) << lines.back();
    for (const std::string arguments : {"--cycles delay.asm", "--quiet --cycles delay.asm"}) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, 0) << arguments;
        EXPECT_EQ(lastLine(result.out), "CYCLES=51") << arguments;
    }
    EXPECT_EQ(run("--quiet --cycles delay.asm").out, "CYCLES=51\n");
    EXPECT_EQ(run("--state delay.asm").out.find("CYCLES="), std::string::npos);
}

// A CP/M program: its BDOS output on standard output, a line feed before the lines that follow,
// exit 0 at its jump to 0000H; the step limit, a file too large and options that do not apply.
class CpmRunner : public Runner {
  protected:
    std::string writeBinary(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        return write(name, std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(CpmRunner, PrintsThroughTheBdosAndEndsAtZero) {
    // 0100: MVI C,9 / LXI D,0112H / CALL 5 / MVI C,2 / MVI E,'!' / CALL 5 / JMP 0 / "Hi$"
    writeBinary("hello.com", {0x0E, 0x09, 0x11, 0x12, 0x01, 0xCD, 0x05, 0x00, 0x0E, 0x02, 0x1E,
                              '!',  0xCD, 0x05, 0x00, 0xC3, 0x00, 0x00, 'H',  'i',  '$'});
    const RunResult result = run("--quiet --cycles --cpm hello.com");
    EXPECT_EQ(result.status, 0) << result.err;
    // MVI, LXI, CALL, the JMP at 0005H, the RET at the trap; MVI, MVI, CALL, JMP, RET; JMP 0.
    EXPECT_EQ(result.out,
              "Hi!\nCYCLES=" + std::to_string(7 + 10 + 18 + 10 + 10 + 7 + 7 + 18 + 10 + 10 + 10) + "\n");

    writeBinary("loop.com", {0xC3, 0x00, 0x01}); // JMP 0100H, for ever
    const RunResult limited = run("--quiet --max-steps 5 --cpm loop.com");
    EXPECT_EQ(limited.status, 2);
    EXPECT_TRUE(contains(limited.err, "without ending"));

    write("huge.com", std::string(0xFF01, '\0'));
    const RunResult huge = run("--quiet --cpm huge.com");
    EXPECT_EQ(huge.status, 1);
    EXPECT_TRUE(contains(huge.err, "huge.com\nFile too large\n"));

    EXPECT_EQ(run("--cpm --editor hello.com").status, 64);
    EXPECT_EQ(run("--cpm --syntax extended hello.com").status, 64);
}

// A kit program as a grader drives it: a switch read from port 81H, a count shown on port 01H,
// RST 7.5 from outside resetting the count while the program waits in HLT.
TEST_F(Runner, LabBenchOptionsWireSwitchesLinesAndPorts) {
    write("kit.asm",
          "        ORG 0\n        JMP START\n"
          "        ORG 003CH\n        MVI B, 0\n        EI\n        RET\n"
          "        ORG 0100H\n"
          "START:  LXI SP, 3000H\n        IN 81H\n        OUT 80H\n        MVI A, 08H\n        SIM\n"
          "        EI\n        MVI B, 5\n        HLT\n        MOV A, B\n        OUT 01H\n        HLT\n"
          "        END\n");
    // An interrupt at the end of the clock's range: the count stops at its largest value.
    const RunResult late = run("--quiet --syntax extended --cpu intel --interrupt 7.5@18446744073709551610 "
                               "--cycles kit.asm");
    EXPECT_EQ(lastLine(late.out), "CYCLES=18446744073709551615");

    const auto lines =
        outputLines(run("--quiet --syntax extended --cpu intel --in 81=3F --interrupt 7.5@2000 "
                        "--ports --cycles --state kit.asm"),
                    3);
    EXPECT_EQ(lines[0], "PORTS 01=00 80=3F");
    EXPECT_EQ(lines[1].rfind("CYCLES=20", 0), 0u) << lines[1]; // waited until 2000 and a little more
    EXPECT_EQ(lines[2].rfind("STATE A=00 B=00", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("HALTED=1"), std::string::npos);

    // The README's example: the reset key makes the count start again, so the run takes longer.
    const std::string counter = "--cpu intel --syntax extended --quiet --ports --state '" +
                                std::string(KESTRIN_SOURCE_DIR) + "/docs/examples/lab_counter.asm'";
    const RunResult reset = run(counter + " --interrupt 7.5@1500");
    const RunResult plain = run(counter);
    EXPECT_EQ(reset.status, 0) << reset.err;
    EXPECT_EQ(reset.out.substr(0, 13), "PORTS 01=0F\nS");
    EXPECT_NE(lastLine(reset.out).find("STEPS=951"), std::string::npos) << reset.out;
    EXPECT_NE(lastLine(plain.out).find("STEPS=759"), std::string::npos) << plain.out;

    write("done.asm", "MVI A, 7\nRST 1\nMVI A, 0\nHLT\n");
    const RunResult done = run("--quiet --stop-at-rst 1 --state done.asm");
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(lastLine(done.out).rfind("STATE A=07", 0), 0u) << done.out;
    EXPECT_NE(lastLine(done.out).find("HALTED=1"), std::string::npos);
    // It ends the run for good: a TRAP due later does not resume it.
    const RunResult stopped =
        run("--quiet --cpu intel --stop-at-rst 1 --interrupt trap@100 --state done.asm");
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_NE(lastLine(stopped.out).find("A=07"), std::string::npos) << stopped.out;
    EXPECT_NE(lastLine(stopped.out).find("HALTED=1 STEPS=2"), std::string::npos) << stopped.out;

    for (const std::string arguments :
         {"--interrupt 7.5@100", "--cpu intel8080 --interrupt trap@1", "--cpu intel --interrupt 8.5@1",
          "--cpu intel --interrupt 7.5", "--cpu intel --interrupt 7.5@x", "--in 81=3", "--in 81",
          "--in zz=00", "--sid 2", "--stop-at-rst 8"}) {
        const RunResult result = run(arguments + " done.asm");
        EXPECT_EQ(result.status, 64) << arguments;
        EXPECT_TRUE(contains(result.err, "Usage: kestrin-run")) << arguments;
    }
    EXPECT_EQ(StreamCapture::splitLines(run("--interrupt 7.5@100 done.asm").err)[0],
              "kestrin-run: --interrupt needs --cpu intel: only the Intel 8085 has interrupt lines");
}

} // namespace
