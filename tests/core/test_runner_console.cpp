// kestrin-run at the console: the same bytes on a terminal as in a file; few write() calls;
// --quiet and --cpu.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/core/runner_process.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

const std::string PROGRAMS = std::string(KESTRIN_SOURCE_DIR) + "/tests/programs/";
const char* const EXAMPLES[] = {"multiply.asm", "bcd_add.asm", "subroutine.asm"};

struct RunnerRun {
    int status;
    std::string out;
    std::string err;
};

int exitStatus(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class RunnerConsole : public ::testing::Test {
  protected:
    // The runner with its two streams redirected as the shell text says, in the test's folder.
    int shell(const std::string& arguments, const std::string& redirection) {
        const std::string command =
            "cd '" + temp.path().string() + "' && '" + KESTRIN_RUNNER + "' " + arguments + " " + redirection;
        return exitStatus(std::system(command.c_str()));
    }

    RunnerRun toFiles(const std::string& arguments) {
        const int status = shell(arguments, "> out.txt 2> err.txt");
        return {status, readFile(temp / "out.txt"), readFile(temp / "err.txt")};
    }

    // Both streams into one file, as `2>&1` does: the console as one text.
    std::string toOneFile(const std::string& arguments) {
        shell(arguments, "> both.txt 2>&1");
        return readFile(temp / "both.txt");
    }

    // Both streams on a pseudo-terminal in raw mode (no line-end translation): what a student at a
    // terminal gets, every line flushed as it ends.
    std::string onTerminal(const std::vector<std::string>& arguments) {
        termios raw{};
        cfmakeraw(&raw);
        int terminal = -1;
        const pid_t child = forkpty(&terminal, nullptr, &raw, nullptr);
        if (child == 0) {
            if (chdir(temp.path().c_str()) != 0) _exit(126);
            std::vector<char*> argv = {const_cast<char*>(KESTRIN_RUNNER)};
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(KESTRIN_RUNNER, argv.data());
            _exit(127);
        }
        std::string text;
        if (child < 0) return text;
        char buffer[4096];
        for (ssize_t n;
             (n = read(terminal, buffer, sizeof buffer)) > 0;) // ends with EIO when the child is gone
            text.append(buffer, static_cast<std::size_t>(n));
        int raw_status = 0;
        waitpid(child, &raw_status, 0);
        close(terminal);
        return text;
    }

    TempFolder temp{"kestrin_console"};
};

// The narration is block-buffered into a file and flushed line by line on a terminal; the bytes
// and their order are the same, the farewell line on standard error included.
TEST_F(RunnerConsole, TerminalAndFileGetTheSameBytes) {
    for (const char* example : EXAMPLES) {
        const std::string program = PROGRAMS + example;
        const std::string terminal = onTerminal({program});
        ASSERT_NE(terminal.find("kestrin instance deconstructed"), std::string::npos) << example;
        const std::string file = toOneFile("'" + program + "'");
        EXPECT_EQ(file.size(), terminal.size()) << example;
        EXPECT_TRUE(file == terminal) << example << ": the file and the terminal differ";
        // Kept apart, the two streams hold the same bytes between them.
        const RunnerRun apart = toFiles("'" + program + "'");
        EXPECT_EQ(apart.out.size() + apart.err.size(), terminal.size()) << example;
    }
}

// An error after narration: the narration already buffered comes first, as on a terminal.
TEST_F(RunnerConsole, ErrorMessagesFollowTheNarrationBeforeThem) {
    temp.write("forever.asm", "MVI B, 1\nLOOP:\nINR B\nJMP LOOP\n");
    const std::string terminal = onTerminal({"--max-steps", "5", "forever.asm"});
    const std::string file = toOneFile("--max-steps 5 forever.asm");
    EXPECT_TRUE(file == terminal) << file << "\n---\n" << terminal;
    const auto limit = file.find("kestrin-run: stopped after the step limit");
    ASSERT_NE(limit, std::string::npos);
    EXPECT_LT(file.rfind("Executing Opcode: ", limit), limit);
}

std::vector<std::string> stateLines(const std::string& out) {
    std::vector<std::string> states;
    for (const std::string& line : StreamCapture::splitLines(out))
        if (line.rfind("STATE ", 0) == 0) states.push_back(line);
    return states;
}

// --quiet writes no narration and ends every program in the state the narrated run ends in.
TEST_F(RunnerConsole, QuietRunsEndWhereNarratedRunsEnd) {
    for (const char* rules : {"kestrin", "intel"})
        for (const char* example : EXAMPLES) {
            const std::string arguments =
                std::string("--state --cpu ") + rules + " '" + PROGRAMS + example + "'";
            const RunnerRun narrated = toFiles(arguments);
            const RunnerRun quiet = toFiles("--quiet " + arguments);
            EXPECT_EQ(quiet.status, narrated.status) << example;
            ASSERT_EQ(stateLines(narrated.out).size(), 1u) << example;
            EXPECT_EQ(quiet.out, stateLines(narrated.out)[0] + "\n") << example << " under " << rules;
            EXPECT_EQ(quiet.err, "") << example; // a clean quiet run says nothing
        }
}

// Errors are no narration: --quiet still reports them.
TEST_F(RunnerConsole, QuietStillReportsErrors) {
    temp.write("forever.asm", "LOOP:\nJMP LOOP\n");
    const RunnerRun run = toFiles("--quiet --max-steps 3 forever.asm");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(contains(run.err, "step limit of 3 instructions"));
}

TEST_F(RunnerConsole, CpuRulesChooseTheRotationAndTheFlagsLayout) {
    // RLC of 80 with the carry clear, then a compare of equal values.
    temp.write("rules.asm", "MVI A, 80H\nRLC\nMVI B, 1\nCMP B\nHLT\n");
    struct Row {
        const char* option;
        const char* state;
    };
    for (const Row& row : {
             // Through the carry: A = 00, CY; CMP 0 - 1 sets S, P, AC, CY.
             Row{"", "STATE A=00 B=01 C=00 D=00 E=00 H=00 L=00 PC=0007 SP=FFFF FLAGS=8B HALTED=1 STEPS=5"},
             Row{"--cpu kestrin",
                 "STATE A=00 B=01 C=00 D=00 E=00 H=00 L=00 PC=0007 SP=FFFF FLAGS=8B HALTED=1 STEPS=5"},
             // The accumulator alone: A = 01, CY; CMP 1 - 1: Z, P, AC (no borrow from bit 4), bit 1.
             Row{"--cpu intel",
                 "STATE A=01 B=01 C=00 D=00 E=00 H=00 L=00 PC=0007 SP=FFFF FLAGS=56 HALTED=1 STEPS=5"},
         }) {
        const RunnerRun run = toFiles(std::string("--quiet --state ") + row.option + " rules.asm");
        EXPECT_EQ(run.status, 0) << row.option << run.err;
        EXPECT_EQ(run.out, std::string(row.state) + "\n") << row.option;
    }
    const RunnerRun bad = toFiles("--cpu z80 rules.asm");
    EXPECT_EQ(bad.status, 64);
    EXPECT_TRUE(contains(bad.err, "--cpu needs kestrin, intel, intel8080 or intel-undocumented, not 'z80'"));
}

// Into files, a narrated run makes one write() per buffer, far fewer than its lines, whether the
// two streams share one file or each has its own. Counted with strace where it is installed.
TEST_F(RunnerConsole, WriteCallsAreFewerThanTheLines) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "LeakSanitizer cannot run under strace: both need ptrace";
#endif
    if (std::system("command -v strace > /dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    temp.write("loop.asm", "MVI C, 200\nLOOP:\nINR A\nMOV B, A\nDCR C\nJNZ LOOP\nHLT\n");
    auto writes = [&](const std::string& redirection) {
        const std::string command = "cd '" + temp.path().string() +
                                    "' && strace -f -e trace=write -o trace.txt '" + KESTRIN_RUNNER +
                                    "' loop.asm " + redirection;
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::size_t calls = 0;
        for (const std::string& line : StreamCapture::splitLines(readFile(temp / "trace.txt")))
            calls += line.find("write(1,") != std::string::npos || line.find("write(2,") != std::string::npos;
        return calls;
    };
    const std::size_t shared = writes("> both.txt 2>&1");
    const std::size_t lines = StreamCapture::splitLines(readFile(temp / "both.txt")).size();
    EXPECT_LT(shared, lines / 20) << lines << " lines";

    const std::size_t apart = writes("> out.txt 2> err.txt");
    std::size_t fragments = 0;
    const std::string errText = readFile(temp / "err.txt");
    for (std::size_t at = 0; (at = errText.find("Load] ", at)) != std::string::npos; ++at)
        ++fragments;
    EXPECT_LT(apart, (StreamCapture::splitLines(readFile(temp / "out.txt")).size() + fragments) / 20);
}

} // namespace
