// kestrin-run against hostile input and unlucky output: memory files that cannot be read, a
// memory file that would overwrite the program, standard streams that refuse data or close early.
// The real binary runs through bash in a temporary folder, so redirections are the shell's own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status; // the exit status, or 128 + the signal that ended the runner
    std::vector<std::string> out;
    std::vector<std::string> err;
};

class RunnerReliability : public ::testing::Test {
  protected:
    void SetUp() override {
        temp.write("halt.asm", "MVI A, 2AH\nSTA 2000H\nHLT\n");
        temp.write("forever.asm", "LOOP:\nJMP LOOP\n");
    }

    // Runs `kestrin-run arguments` in the folder; `redirections` replace the default capture of
    // standard output in out.txt and standard error in err.txt. The status is the runner's own,
    // also inside a pipeline.
    Outcome run(const std::string& arguments, const std::string& redirections = "> out.txt 2> err.txt",
                const std::string& prelude = "") const {
        const std::string script = prelude + "'" + std::string(KESTRIN_RUNNER) + "' " + arguments + " " +
                                   redirections + "; echo \\${PIPESTATUS[0]} > status.txt";
        const std::string command = "cd '" + folder.string() + "' && bash -c \"" + script + "\"";
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
        return {std::stoi("0" + readFile(folder / "status.txt")),
                StreamCapture::splitLines(readFile(folder / "out.txt")),
                StreamCapture::splitLines(readFile(folder / "err.txt"))};
    }

    const TempFolder temp{"kestrin_reliability"};
    const fs::path& folder = temp.path();
};

// Every memory file that cannot be read ends the run before the program loads: status 1, the
// report naming the file asked for, the system's reason on the next line, and nothing run.
TEST_F(RunnerReliability, HostileMemoryFilesEndTheRunWithTheirCause) {
    fs::create_directory(folder / "a-folder");
    // A file over the 64 MB bound costs no disk: it is sparse.
    temp.write("huge.csv", "");
    fs::resize_file(folder / "huge.csv", 64 * 1024 * 1024 + 1);
    // Root reads any file of its own; a write-only kernel setting refuses it too.
    temp.write("secret.csv", "8192,A\n");
    fs::permissions(folder / "secret.csv", fs::perms::none);
    const std::string forbidden = ::geteuid() == 0 ? "/proc/sys/vm/compact_memory" : "secret.csv";
    struct Case {
        std::string path;
        std::string report;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {"missing.csv", "missing.csv not found", "No such file or directory"},
        {"a-folder", "a-folder not found", "Is a directory"},
        {forbidden, forbidden + " not found", "Permission denied"},
        {"/dev/zero", "/dev/zero is larger than 64 MB", "File too large"},
        {"huge.csv", "huge.csv is larger than 64 MB", "File too large"},
        {"/proc/self/mem", "/proc/self/mem could not be read", "Input/output error"},
    };
    for (const Case& c : cases) {
        if (c.path.front() == '/' && !fs::exists(c.path)) continue; // a system file this kernel lacks
        const Outcome outcome = run("--state --load-memory " + c.path + " halt.asm");
        EXPECT_EQ(outcome.status, 1) << c.path;
        EXPECT_EQ(outcome.err, (std::vector<std::string>{"Error: cannot load the memory file " + c.path +
                                                             " (" + c.report + ")",
                                                         c.cause, "kestrin instance deconstructed"}))
            << c.path;
        for (const std::string& line : outcome.out)
            EXPECT_TRUE(line.rfind("STATE", 0) != 0 && line.rfind("Memory: ", 0) != 0)
                << c.path << ": " << line;
    }
}

// The program file is never the memory file's destination, under whatever name it is given.
TEST_F(RunnerReliability, SavingMemoryOverTheProgramIsRefusedBeforeAnythingRuns) {
    fs::create_symlink(folder / "halt.asm", folder / "link.asm");
    fs::create_hard_link(folder / "halt.asm", folder / "hard.asm");
    const std::string program = readFile(folder / "halt.asm");
    for (const std::string& target : std::vector<std::string>{"halt.asm", "./halt.asm", "link.asm",
                                                              "hard.asm", (folder / "halt.asm").string()}) {
        const Outcome outcome = run("--state --save-memory " + target + " halt.asm");
        EXPECT_EQ(outcome.status, 64) << target;
        ASSERT_FALSE(outcome.err.empty()) << target;
        EXPECT_EQ(outcome.err[0],
                  "kestrin-run: --save-memory " + target + " would overwrite the program halt.asm");
        EXPECT_TRUE(outcome.out.empty()) << target;
        EXPECT_EQ(readFile(folder / "halt.asm"), program) << target;
    }
    // Another file is saved as always.
    const Outcome saved = run("--save-memory saved.csv halt.asm");
    EXPECT_EQ(saved.status, 0);
    EXPECT_EQ(readFile(folder / "saved.csv"), "0,>\n1,*\n2,2\n4,\\s\n5,v\n8192,*\n");
}

// A standard stream that refuses data fails the run; the one message goes to the other stream.
TEST_F(RunnerReliability, AStreamThatCannotBeWrittenFailsTheRunWithOneMessage) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const std::string outLost = "kestrin-run: standard output could not be written: No space left on device";
    const std::string errLost = "kestrin-run: standard error could not be written";

    const Outcome noOut = run("--state halt.asm", "> /dev/full 2> err.txt");
    EXPECT_EQ(noOut.status, 1);
    ASSERT_FALSE(noOut.err.empty());
    EXPECT_EQ(noOut.err.back().rfind(outLost, 0), 0u) << noOut.err.back();
    EXPECT_EQ(std::count_if(noOut.err.begin(), noOut.err.end(),
                            [&](const std::string& line) { return line.rfind("kestrin-run:", 0) == 0; }),
              1);

    const Outcome noErr = run("--state halt.asm", "> out.txt 2> /dev/full");
    EXPECT_EQ(noErr.status, 1);
    ASSERT_GE(noErr.out.size(), 2u);
    EXPECT_EQ(noErr.out[noErr.out.size() - 2].rfind("STATE A=2A", 0), 0u);
    EXPECT_EQ(noErr.out.back().rfind(errLost, 0), 0u) << noErr.out.back();

    EXPECT_EQ(run("--state halt.asm", "> /dev/full 2> /dev/full").status, 1);
    // A failure to write comes on top of the run's own status, never instead of a success.
    EXPECT_EQ(run("--max-steps 5 forever.asm", "> /dev/full 2> err.txt").status, 1);
}

// A reader that stops early (| head) ends an endless run at once and without a word, even when
// the caller ignores SIGPIPE.
TEST_F(RunnerReliability, AClosedPipeEndsTheRunQuietly) {
    for (const std::string prelude : {"", "trap '' PIPE; "}) {
        const Outcome outcome =
            run("--max-steps 100000000 forever.asm", "2> err.txt | head -c 100 > out.txt", prelude);
        EXPECT_EQ(outcome.status, 128 + SIGPIPE) << prelude;
        EXPECT_EQ(outcome.err, std::vector<std::string>{}) << prelude;
        EXPECT_FALSE(outcome.out.empty()) << prelude; // the first 100 bytes of narration
    }
}

// No output option may land on a file the run reads, or on another output, under any name.
TEST_F(RunnerReliability, OutputsThatWouldOverwriteAnInputOrEachOtherAreRefused) {
    fs::create_symlink(folder / "halt.asm", folder / "link.asm");
    temp.write("memory.csv", "8192,A\n");
    struct Case {
        std::string arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"--listing halt.asm halt.asm", "--listing halt.asm would overwrite the program halt.asm"},
        {"--listing link.asm halt.asm", "--listing link.asm would overwrite the program halt.asm"},
        {"--listing memory.csv --load-memory memory.csv halt.asm",
         "--listing memory.csv would overwrite the memory file of --load-memory memory.csv"},
        {"--save-memory ./memory.csv --load-memory memory.csv halt.asm",
         "--save-memory ./memory.csv would overwrite the memory file of --load-memory memory.csv"},
        {"--listing new.txt --save-memory ./new.txt halt.asm",
         "--listing new.txt and --save-memory ./new.txt name the same file"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, 64) << c.arguments;
        ASSERT_FALSE(outcome.err.empty()) << c.arguments;
        EXPECT_EQ(outcome.err[0], "kestrin-run: " + c.message);
        EXPECT_TRUE(outcome.out.empty()) << c.arguments;
    }
    EXPECT_EQ(readFile(folder / "halt.asm"), "MVI A, 2AH\nSTA 2000H\nHLT\n");
    EXPECT_EQ(readFile(folder / "memory.csv"), "8192,A\n");
    EXPECT_TRUE(fs::is_symlink(folder / "link.asm"));
    EXPECT_FALSE(fs::exists(folder / "new.txt"));
}

// A write that fails half-way (here: a file size limit, as a full disk would) leaves the old file
// as it was and no temporary file behind; the report names the file and the system's reason.
TEST_F(RunnerReliability, AFailedWriteLeavesTheOldFileWhole) {
    std::string manyBytes, manyLines;
    for (int address = 0x1000; address < 0x1800; ++address)
        manyBytes += std::to_string(address) + ",A\n";
    for (int i = 0; i < 300; ++i)
        manyLines += "MVI A, 1\n";
    temp.write("many.csv", manyBytes);
    temp.write("long.asm", manyLines + "HLT\n");
    temp.write("saved.csv", "1,B\n");
    temp.write("old.lst", "the old listing\n");
    const std::string limit = "ulimit -f 1; trap '' XFSZ; "; // 1 KiB a file

    const Outcome memory =
        run("--quiet --load-memory many.csv --save-memory saved.csv halt.asm", "> out.txt 2> err.txt", limit);
    EXPECT_EQ(memory.status, 1);
    EXPECT_NE(std::find(memory.err.begin(), memory.err.end(), "Error: Could not write saved.csv."),
              memory.err.end());
    EXPECT_NE(std::find(memory.err.begin(), memory.err.end(), "File too large"), memory.err.end());
    EXPECT_EQ(readFile(folder / "saved.csv"), "1,B\n");

    const Outcome listing = run("--quiet --listing old.lst long.asm", "> out.txt 2> err.txt", limit);
    EXPECT_EQ(listing.status, 1);
    ASSERT_GE(listing.err.size(), 2u);
    EXPECT_EQ(listing.err[0], "Error: cannot write the listing old.lst");
    EXPECT_EQ(listing.err[1], "File too large");
    EXPECT_EQ(readFile(folder / "old.lst"), "the old listing\n");

    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    // Without the limit both are replaced whole, and a link keeps pointing at the file it named.
    fs::create_symlink("saved.csv", folder / "saved-link.csv");
    EXPECT_EQ(run("--load-memory many.csv --save-memory saved-link.csv halt.asm").status, 0);
    EXPECT_TRUE(fs::is_symlink(folder / "saved-link.csv"));
    EXPECT_EQ(readFile(folder / "saved.csv").substr(0, 7), "0,>\n1,*");
}

// Under --cpm only the jump to 0000H is a success, even by the last allowed instruction: a program
// that halts (as diagnostics do on an error), runs past its own bytes, enters the BDOS other than
// by a CALL 5, or an empty file fails, and the size limit is said in the message.
TEST_F(RunnerReliability, CpmProgramsEndOnlyByTheirJumpToZero) {
    temp.write("halt.com", "\x76");
    temp.write("halt-then-exit.com", std::string("\x76\xC3\x00\x00", 4));
    temp.write("nop.com", std::string(1, '\0'));
    temp.write("text.com", "add b\n"); // assembly source run as code: MOV H,C ... LDAX B
    temp.write("jump-into-bdos.com", std::string("\x0E\x02\xC3\x05\x00", 5)); // MVI C,2 / JMP 5
    temp.write("jump-to-trap.com", std::string("\xC3\x00\xFF", 3));           // JMP FF00H
    temp.write("exit.com", std::string("\xC3\x00\x00", 3));                   // JMP 0
    // MVI C,2 / MVI E,'!' / CALL 5 / JMP 0
    temp.write("print.com", std::string("\x0E\x02\x1E!\xCD\x05\x00\xC3\x00\x00", 10));
    temp.write("empty.com", "");
    temp.write("huge.com", std::string(65025, '\0'));
    struct Case {
        std::string arguments;
        int status;
        std::vector<std::string> err;
    };
    const std::string unreturned = " without returning to CP/M";
    const std::vector<Case> cases = {
        {"halt.com", 2, {"kestrin-run: halted at 0100" + unreturned}},
        {"halt-then-exit.com", 2, {"kestrin-run: halted at 0100" + unreturned}},
        {"nop.com", 2, {"kestrin-run: left its bytes (0100 to 0100) at 0101" + unreturned}},
        {"text.com", 2, {"kestrin-run: left its bytes (0100 to 0105) at 0106" + unreturned}},
        {"jump-into-bdos.com",
         2,
         {"kestrin-run: entered the BDOS at 0005 from 0102 without a CALL 5" + unreturned}},
        {"jump-to-trap.com",
         2,
         {"kestrin-run: entered the BDOS at FF00 from 0100 without a CALL 5" + unreturned}},
        {"--max-steps 1 exit.com", 0, {}},
        {"--max-steps 6 print.com", 0, {}}, // MVI, MVI, CALL, JMP at 0005H, RET at the trap, JMP 0
        {"--max-steps 5 print.com",
         2,
         {"kestrin-run: stopped after the step limit of 5 instructions without ending"}},
        {"empty.com",
         1,
         {"Error: cannot load empty.com",
          "the file is empty: a CP/M program needs at least one instruction"}},
        {"huge.com",
         1,
         {"Error: Cant Open the File ... huge.com", "File too large",
          "a CP/M program holds at most 65024 bytes, from 0100H to FEFFH"}},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run("--quiet --cpm " + c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments;
        EXPECT_EQ(outcome.err, c.err) << c.arguments;
    }
}

// Every step count a 64-bit counter holds is accepted; beyond it, and any echoed argument, the
// message stays short.
TEST_F(RunnerReliability, ArgumentsAreTakenToTheirLimitsAndEchoedShort) {
    EXPECT_EQ(run("--quiet --max-steps 18446744073709551615 halt.asm").status, 0);
    const Outcome tooMany = run("--max-steps 18446744073709551616 halt.asm");
    EXPECT_EQ(tooMany.status, 64);
    ASSERT_FALSE(tooMany.err.empty());
    EXPECT_EQ(tooMany.err[0],
              "kestrin-run: --max-steps is at most 18446744073709551615, not 18446744073709551616");
    const Outcome longOption = run("--" + std::string(5000, 'x') + " halt.asm");
    EXPECT_EQ(longOption.status, 64);
    ASSERT_FALSE(longOption.err.empty());
    EXPECT_EQ(longOption.err[0],
              "kestrin-run: unknown option --" + std::string(198, 'x') + "... (5002 characters)");
}

// A file of blank lines only is a program without instructions, as a file of comments is: it
// loads without an error and writes no byte.
TEST_F(RunnerReliability, AFileOfBlankLinesOnlyLoadsAndWritesNothing) {
    temp.write("blank.asm", "\n \t\r\n\n");
    temp.write("comment.asm", "; nothing yet\n");
    const Outcome blank = run("--max-steps 3 --state blank.asm");
    const Outcome comment = run("--max-steps 3 --state comment.asm");
    EXPECT_EQ(blank.status, 2);
    EXPECT_EQ(blank.out, comment.out);
    EXPECT_EQ(blank.err, comment.err);
    for (const std::string& line : blank.out)
        EXPECT_EQ(line.find("Loaded at"), std::string::npos) << line;
}

// Under an address-space limit such as graders set, the largest input is an error, not an abort.
TEST_F(RunnerReliability, LargeInputUnderAMemoryLimitIsAnError) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    const Outcome outcome =
        run("--load-memory /dev/zero halt.asm", "> out.txt 2> err.txt", "ulimit -v 200000; ");
    EXPECT_EQ(outcome.status, 1);
    ASSERT_FALSE(outcome.err.empty());
    EXPECT_EQ(outcome.err[0],
              "Error: cannot load the memory file /dev/zero (/dev/zero is larger than 64 MB)");
}

// A load costs what the source holds: millions of blank lines cost next to nothing, and a program
// of millions of instructions stops where it runs out of memory, all under the graders' limit.
TEST_F(RunnerReliability, LargeSourcesLoadWithinAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    temp.write("blank.asm", std::string(15'000'000, '\n') + "MVI A, 7\n\n\nHLT\n\n");
    temp.write("blank.hex", std::string(15'000'000, '\n') + ":030000003E077642\n\n:00000001FF\n\n");
    temp.write("only-blank.asm", std::string(15'000'000, '\n'));
    std::string nops;
    for (int line = 0; line < 3'900'000; ++line)
        nops += "NOP\n";
    temp.write("nops.asm", nops);
    struct Case {
        std::string arguments;
        int status;
        std::string error;
    };
    const Case cases[] = {
        {"--quiet --listing blank.lst blank.asm", 0, ""},
        {"--quiet blank.hex", 0, ""},
        {"--quiet --max-steps 10 only-blank.asm", 2, ""}, // loaded; memory of NOPs runs to the limit
        {"--quiet nops.asm", 1, "Program does not fit in memory"},
        {"--quiet --syntax extended nops.asm", 1, "Program does not fit in memory"},
    };
    for (const Case& each : cases) {
        const Outcome outcome = run(each.arguments, "> out.txt 2> err.txt", "ulimit -v 200000; ");
        EXPECT_EQ(outcome.status, each.status) << each.arguments;
        if (!each.error.empty()) {
            EXPECT_NE(std::find(outcome.err.begin(), outcome.err.end(), each.error), outcome.err.end())
                << each.arguments;
        }
    }
    // The blank lines are listed as the file has them, around the code and after it.
    const std::string listing = readFile(folder / "blank.lst");
    EXPECT_EQ(listing.substr(0, 15'000'000), std::string(15'000'000, '\n'));
    EXPECT_EQ(listing.substr(15'000'000, 55), "0000  3E 07      MVI A, 7\n\n\n0002  76         HLT\n\nTotal");
}

} // namespace
