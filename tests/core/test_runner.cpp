// The real kestrin-run binary, run in a temporary working folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/kestrin.h"
#include "tests/stream_capture.h"

namespace {

namespace fs = std::filesystem;

const std::string programs = std::string(KESTRIN_SOURCE_DIR) + "/tests/programs/";

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string lastLine(const std::string& text) {
    const auto lines = StreamCapture::splitLines(text);
    return lines.empty() ? "" : lines.back();
}

class Runner : public ::testing::Test {
  protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("kestrin_runner_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        return name;
    }

    RunResult run(const std::string& arguments) {
        const std::string command = "cd '" + folder.string() + "' && '" + KESTRIN_RUNNER + "' " + arguments +
                                    " > stdout.txt 2> stderr.txt";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(folder / "stdout.txt"),
                readFile(folder / "stderr.txt")};
    }

    fs::path folder;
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
        EXPECT_NE(saved.find(record), std::string::npos) << record;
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
        {"nothere.asm", "Error: Cant Open the File ... nothere.asm\n"},
        {"empty.asm", "Error: No Code Found ... \n"},
        {"bad.asm", "Error in line: MVI A, FOO\nUndefined symbol: FOO\n"},
        {"--editor nothere.asm", "Error: Cant Open the File ... nothere.asm\n"},
        {"--editor .", "Error: Cant Open the File ... .\n"},
        {".", "Error: Cant Open the File ... .\n"},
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
        EXPECT_NE(result.err.find(target), std::string::npos) << result.err;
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
    EXPECT_NE(result.err.find("step limit of 10 instructions"), std::string::npos) << result.err;
}

TEST_F(Runner, BadUsageIsStatus64AndHelpIsStatus0) {
    write("halt.asm", "HLT\n");
    for (const std::string arguments :
         {"", "--state", "--bogus halt.asm", "--max-steps", "--max-steps ten halt.asm",
          "--max-steps -1 halt.asm", "--save-memory", "halt.asm halt.asm"}) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, 64) << arguments;
        EXPECT_NE(result.err.find("Usage: kestrin-run"), std::string::npos) << arguments;
        EXPECT_EQ(result.out, "") << arguments;
    }
    const RunResult help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: kestrin-run [--editor] [--max-steps N] [--state]", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
}

} // namespace
