// kestrin-run with memory images: the real binary writes a program as Intel HEX and runs HEX and
// binary images, in a temporary folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/core/runner_process.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

const std::string programs = std::string(KESTRIN_SOURCE_DIR) + "/tests/programs/";

using Outcome = RunnerResult;

class RunnerImages : public RunnerFolderTest {
  protected:
    RunnerImages() : RunnerFolderTest("kestrin_images") {}
    static std::string stateLine(const std::string& out) { return StreamCapture::splitLines(out).back(); }
};

// Written out and read back, a program runs the same: for a program from 0000H even the narration
// of its loading is the same, byte for byte.
TEST_F(RunnerImages, AProgramWrittenAsIntelHexRunsTheSameReadBack) {
    const Outcome assembled = run("--state --hex multiply.hex " + programs + "multiply.asm");
    ASSERT_EQ(assembled.status, 0) << assembled.err;
    const Outcome loaded = run("--state multiply.hex");
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_EQ(loaded.out, assembled.out);
    EXPECT_EQ(loaded.err, assembled.err);
}

// Programs that start elsewhere than their lowest byte, from an ORG or END label: the HEX file
// begins where the run does.
TEST_F(RunnerImages, ExtendedProgramsRunTheSameFromTheirHexFiles) {
    temp.write("late_start.asm", "        org 0\n"
                                 "table:  db 1, 2, 3\n"
                                 "start:  lxi h, table\n"
                                 "        mov a, m\n"
                                 "        inx h\n"
                                 "        add m\n"
                                 "        hlt\n"
                                 "        end start\n");
    // Where it starts (2000H) holds no byte, and a byte lies lower, at 1000H.
    temp.write("reserved_start.asm", "        org 2000h\n"
                                     "        ds 2\n"
                                     "        mvi a, 5\n"
                                     "        hlt\n"
                                     "        org 1000h\n"
                                     "        db 0\n");
    for (const std::string& program : {programs + "ext_bubble_sort.asm", programs + "ext_count_letter.asm",
                                       std::string("late_start.asm"), std::string("reserved_start.asm")}) {
        const Outcome assembled = run("--quiet --state --syntax extended --hex out.hex " + program);
        ASSERT_EQ(assembled.status, 0) << program << assembled.err;
        const Outcome loaded = run("--quiet --state out.hex");
        EXPECT_EQ(loaded.status, 0) << program << loaded.err;
        EXPECT_EQ(stateLine(loaded.out), stateLine(assembled.out)) << program;
    }
}

TEST_F(RunnerImages, ABinaryLoadsAtZeroByExtensionOrByFormat) {
    temp.write("add.bin", std::string("\x3E\x05\x06\x07\x80\x32\x00\x20\x76", 9));
    temp.write("add.rom", std::string("\x3E\x05\x06\x07\x80\x32\x00\x20\x76", 9));
    const std::string state =
        "STATE A=0C B=07 C=00 D=00 E=00 H=00 L=00 PC=0009 SP=FFFF FLAGS=08 HALTED=1 STEPS=5";
    for (const std::string& arguments : {std::string("add.bin"), std::string("--format bin add.rom")}) {
        const Outcome result = run("--quiet --state " + arguments);
        EXPECT_EQ(result.status, 0) << arguments << result.err;
        EXPECT_EQ(stateLine(result.out), state) << arguments;
    }
}

// The narration of loading an image is that of loading a program: each byte written, then shown.
TEST_F(RunnerImages, LoadingAnImageIsNarratedLikeLoadingAProgram) {
    temp.write("prog.hex", ":030000003E057644\n:00000001FF\n");
    const Outcome result = run("--max-steps 0 prog.hex");
    EXPECT_EQ(result.status, 2);
    const std::string loading = "Memory{0} = 3e\nLoaded at: \nDisplay { 16bit-8bit } >> a: { 0 } b: { 3e }\n"
                                "Memory{1} = 5\nLoaded at: \nDisplay { 16bit-8bit } >> a: { 1 } b: { 5 }\n"
                                "Memory{2} = 76\nLoaded at: \nDisplay { 16bit-8bit } >> a: { 2 } b: { 76 }\n";
    EXPECT_NE(result.out.find(loading), std::string::npos) << result.out;
}

TEST_F(RunnerImages, AnImageIsListedByTheDisassembler) {
    temp.write("prog.hex", ":03001000210020AC\n:030000003E057644\n:00000001FF\n");
    const Outcome result = run("--quiet --max-steps 1 --listing prog.lst prog.hex");
    EXPECT_EQ(result.status, 2) << result.err; // runs from 0010H, where HLT is not
    EXPECT_EQ(readFile(temp / "prog.lst"), "0000  3E 05      MVI A, 05H\n"
                                           "0002  76         HLT\n"
                                           "0010  21 00 20   LXI H, 2000H\n"
                                           "Total size: 6 bytes\n"
                                           "\n"
                                           "Symbols: none\n");
}

TEST_F(RunnerImages, ABrokenImageIsReportedAndNothingRuns) {
    temp.write("bad.hex", ":030000003E057644\n:030003003E057600\n:00000001FF\n");
    temp.write("open.hex", ":030000003E057644\n");
    temp.write("empty.bin", "");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bad.hex", "Error: cannot load the Intel HEX file bad.hex\n"
                    "line 2: bad checksum: the record ends in 00H, its bytes need 41H\n"},
        {"open.hex", "Error: cannot load the Intel HEX file open.hex\n"
                     "no end record: the file ends after line 1 without the end record :00000001FF\n"},
        {"empty.bin", "Error: cannot load the binary file empty.bin\nthe file is empty\n"},
        {"--format hex missing.asm",
         "Error: Cant Open the File ... missing.asm\nNo such file or directory\n"},
    };
    for (const auto& [arguments, message] : cases) {
        const Outcome result = run("--quiet --state " + arguments);
        EXPECT_EQ(result.status, 1) << arguments;
        EXPECT_EQ(result.err, message) << arguments;
        EXPECT_EQ(result.out, "") << arguments;
    }
}

TEST_F(RunnerImages, BadUsesOfTheImageOptionsAreUsageErrors) {
    temp.write("prog.hex", ":030000003E057644\n:00000001FF\n");
    expectRefused({
        {"--format elf prog.hex", "kestrin-run: --format is hex, bin or asm, not 'elf'"},
        {"--hex prog.hex prog.hex", "kestrin-run: --hex prog.hex would overwrite the program prog.hex"},
        {"--editor prog.hex",
         "kestrin-run: --editor, --syntax and --radix read assembly source, and prog.hex is an image"},
        {"--cpm --hex out.hex prog.com",
         "kestrin-run: --cpm loads a .COM file at 0100H: --format and --hex do not apply"},
    });
}

TEST_F(RunnerImages, AHexFileThatCannotBeWrittenFailsTheRun) {
    std::filesystem::create_directory(temp / "folder.hex");
    const Outcome result = run("--quiet --state --hex folder.hex " + programs + "multiply.asm");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(StreamCapture::splitLines(result.err).front(),
              "Error: cannot write the Intel HEX file folder.hex");
}

} // namespace
