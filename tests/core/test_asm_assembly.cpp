#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "asm/assembler.h"
#include "asm/editor_lines.h"
#include "asm/program_loader.h"
#include "sim/kestrin.h"
#include "tests/stream_capture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using Addresses = std::vector<std::optional<std::uint16_t>>;

Bytes memoryAt(const kestrin& sim, std::size_t address, std::size_t count) {
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes.push_back(const_cast<kestrin&>(sim).memory()[(address + i) % 65536]);
    return bytes;
}

// A program assembled at 0 and the bytes it must leave there.
struct AssemblyCase {
    const char* what;
    Lines lines;
    Bytes bytes;
};

const std::vector<AssemblyCase> assemblyCases = {
    {"backward label", {"START:", "MVI A, 5", "JMP START"}, {0x3E, 0x05, 0xC3, 0x00, 0x00}},
    {"forward label", {"JMP DONE", "DONE:", "HLT"}, {0xC3, 0x03, 0x00, 0x76}},
    {"label line with a comment", {"NOP", "LOOP: ; wait", "JMP LOOP"}, {0x00, 0xC3, 0x01, 0x00}},
    {"a comment ending in a colon is still an instruction line",
     {"MVI A, 5 ; set A:", "NEXT:", "JMP NEXT"},
     {0x3E, 0x05, 0xC3, 0x02, 0x00}},
    {"a label defined twice takes its last address",
     {"X:", "JMP X", "NOP", "X:", "JMP X"},
     {0xC3, 0x04, 0x00, 0x00, 0xC3, 0x04, 0x00}},
    {"mnemonics in any case", {"mvi A, 5", "Hlt"}, {0x3E, 0x05, 0x76}},
    {"hexadecimal, binary, octal and a point",
     {"MVI A, 1FH", "MVI B, 00001111B", "MVI C, 17Q", "MVI D, 1.5"},
     {0x3E, 0x1F, 0x06, 0x0F, 0x0E, 0x0F, 0x16, 0x01}},
    {"a leading comma is assembled but adds nothing in the first pass, so later labels lie low",
     {", MOV A,B", "NEXT:", "JMP NEXT"},
     {0x78, 0xC3, 0x00, 0x00}},
    {"lines of registers or numbers only write nothing", {"A, B", "5", "HLT"}, {0x76, 0x00}},
    {"blank and comment lines", {"", "   ", "; only a comment", "\tNOP\r"}, {0x00}},
};

TEST(Assembly, TwoPassesPlaceLabelsAndBytes) {
    for (const auto& c : assemblyCases) {
        SCOPED_TRACE(c.what);
        StreamCapture capture;
        kestrin sim;
        std::uint16_t start = 0;
        sim.loader.loadLines(sim, c.lines, start);
        EXPECT_EQ(memoryAt(sim, 0, c.bytes.size()), c.bytes);
        EXPECT_EQ(capture.stderrText(), "");
    }
}

TEST(Assembly, EachByteIsWrittenAndShown) {
    StreamCapture capture;
    kestrin sim;
    std::uint16_t start = 0;
    sim.loader.loadLines(sim, {"START:", "MVI A, 62"}, start);
    EXPECT_EQ(capture.stdoutLines(),
              (Lines{"Memory{0} = 3e", "Loaded at: ", "Display { 16bit-8bit } >> a: { 0 } b: { 3e }",
                     "Memory{1} = 3e", "Loaded at: ", "Display { 16bit-8bit } >> a: { 1 } b: { 3e }"}));
    EXPECT_EQ(start, 2) << "the loader writes back the address after the program";
    EXPECT_EQ(symbolTable.at("START"), 0);
}

TEST(Assembly, ThreeByteInstructionAtTheTopWrapsToZero) {
    StreamCapture capture;
    kestrin sim;
    std::uint16_t start = 65534;
    sim.loader.loadLines(sim, {"HERE:", "JMP HERE"}, start);
    EXPECT_EQ(memoryAt(sim, 65534, 3), (Bytes{0xC3, 0xFE, 0xFF}));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(sim.lineAddresses, (Addresses{std::nullopt, 65534}));
}

TEST(Assembly, LineAddressesFollowTheSourceLines) {
    StreamCapture capture;
    kestrin sim;
    sim.loadProgramLines({"; counter", "START:", "  MVI A, 5", "", "JMP START", "A"}, 0);
    EXPECT_EQ(sim.lineAddresses, (Addresses{std::nullopt, std::nullopt, 0, std::nullopt, 2, std::nullopt}));
}

// A line that does not assemble: the exact message, and what the loader writes on standard error.
struct FailureCase {
    Lines lines;
    std::string failingLine;
    std::string message;
};

const std::vector<FailureCase> failureCases = {
    {{"  MVI A, FOO ; load"}, "MVI A, FOO", "Undefined symbol: FOO"},
    {{"MVI a, 5"}, "MVI a, 5", "Undefined symbol: a"},
    {{"loop:", "JMP LOOP"}, "JMP LOOP", "Undefined symbol: LOOP"},
    {{"MVI A, FFH"}, "MVI A, FFH", "Undefined symbol: FFH"},
    {{"MVI A, -5"}, "MVI A, -5", "Undefined symbol: -5"},
    {{"ORG 2000H"}, "ORG 2000H", "Unknown instruction: ORG"},
    {{"db 5"}, "db 5", "Unknown instruction: DB"},
    {{"FOO BAR, 5"}, "FOO BAR, 5", "Undefined symbol: BAR"},
    {{"LOOP :"}, "LOOP :", "Unexpected token type: 5 at line 1, column 6"},
    {{"MY LABEL:"}, "MY LABEL:", "Unexpected token type: 5 at line 1, column 9"},
    {{"MOV [A+B"}, "MOV [A+B", "Expected ']' at line 1, column 9"},
    {{"MVI A, \"x\""}, "MVI A, \"x\"", "MVI requires 2 operands"},
    {{"MVI A, 12B"}, "MVI A, 12B", "Invalid binary number: 12B at line 1, column 8"},
    {{"MOV A, [5]"}, "MOV A, [5]", "Invalid operands for MOV"},
    {{"NOP 1"}, "NOP 1", "NOP instruction takes no operands."},
};

TEST(ProgramLoader, ReportsTheFailingLineAndItsMessage) {
    for (const auto& c : failureCases) {
        SCOPED_TRACE(c.lines.back());
        StreamCapture capture;
        kestrin sim;
        std::uint16_t start = 0;
        try {
            sim.loader.loadLines(sim, c.lines, start);
            ADD_FAILURE() << "loaded without error";
        } catch (const LoadError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
            EXPECT_EQ(error.failingLine(), c.failingLine);
        }
        EXPECT_EQ(capture.stderrText(), "Error in line: " + c.failingLine + "\n" + c.message + "\n");
    }
}

TEST(ProgramLoader, AFailedLineKeepsTheLinesBeforeIt) {
    StreamCapture capture;
    kestrin sim;
    EXPECT_THROW(sim.loadProgramLines({"MVI A, 1", "MVI B, 2", "NOP", "HLT", "JMP NOWHERE", "NOP"}, 0),
                 LoadError);
    EXPECT_EQ(memoryAt(sim, 0, 7), (Bytes{0x3E, 0x01, 0x06, 0x02, 0x00, 0x76, 0x00}));
    EXPECT_EQ(sim.lineAddresses, (Addresses{0, 2, 4, 5}));
}

TEST(ProgramLoader, EmptyListIsNoCode) {
    StreamCapture capture;
    kestrin sim;
    std::uint16_t start = 0;
    EXPECT_THROW(sim.loader.loadLines(sim, {}, start), LoadError);
    EXPECT_EQ(capture.stderrText(), "Error: No Code Found ... \n");
}

TEST(ProgramLoader, LabelsOfTheLastLoadAreGoneAtTheNext) {
    StreamCapture capture;
    kestrin sim;
    sim.loadProgramLines({"OLD:", "NOP"}, 0);
    EXPECT_THROW(sim.loadProgramLines({"JMP OLD"}, 0), LoadError);
    EXPECT_EQ(capture.stderrText(), "Error in line: JMP OLD\nUndefined symbol: OLD\n");
}

class ProgramFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("kestrin_loader_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string write(const std::string& name, const std::string& text) {
        const auto path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::filesystem::path folder;
};

TEST_F(ProgramFiles, LineEndsOfEitherKindLoadTheSameBytes) {
    for (const std::string text :
         {"START:\nMVI A, 5\nJMP START\n", "START:\r\nMVI A, 5\r\nJMP START", "; comments only\n\n"}) {
        StreamCapture capture;
        kestrin sim;
        std::uint16_t start = 0;
        sim.loader.loadFile(sim, write("prog.asm", text), start);
        const bool commentsOnly = text[0] == ';';
        EXPECT_EQ(start, commentsOnly ? 0 : 5);
        EXPECT_EQ(memoryAt(sim, 0, 5), commentsOnly ? Bytes(5, 0) : (Bytes{0x3E, 0x05, 0xC3, 0x00, 0x00}));
        EXPECT_EQ(capture.stderrText(), "");
    }
}

TEST_F(ProgramFiles, MissingEmptyAndUnreadableFiles) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {(folder / "prog.asm").string(),
         "Error: Cant Open the File ... " + (folder / "prog.asm").string() + "\n"},
        {write("empty.asm", ""), "Error: No Code Found ... \n"},
        {folder.string(), "Error: Cant Open the File ... " + folder.string() + "\n"},
    };
    for (const auto& [path, report] : cases) {
        StreamCapture capture;
        kestrin sim;
        sim.lineAddresses = {1, 2};
        EXPECT_THROW(sim.loadProgramFile(path, 0), LoadError) << path;
        EXPECT_EQ(capture.stderrText(), report);
        EXPECT_TRUE(sim.lineAddresses.empty());
    }
}

TEST(EditorLines, CollectsTrimmedUpperCaseCodeLines) {
    EXPECT_EQ(collectEditorLines("  mvi a, 5 ; load it \t\nloop:\r\n\t; comment\n\n   \njmp loop"),
              (Lines{"MVI A, 5 ; LOAD IT", "LOOP:", "JMP LOOP"}));
    EXPECT_EQ(collectEditorLines("nop\r\nhlt\r\n"), (Lines{"NOP", "HLT"}));
    EXPECT_EQ(collectEditorLines(std::string_view("nop\0hlt", 7)), (Lines{"NOP"}));
    EXPECT_TRUE(collectEditorLines("").empty());
    EXPECT_TRUE(collectEditorLines("\n  ; only comments\n\t\n").empty());
    EXPECT_STREQ(NO_VALID_INSTRUCTIONS, "No valid instructions found");
}

TEST(EditorLines, EditorTextAssemblesWithLabelsInAnyCase) {
    StreamCapture capture;
    kestrin sim;
    sim.loadProgramLines(collectEditorLines("loop:\n  mvi a, 1\n  jmp LOOP\n"), 0);
    EXPECT_EQ(memoryAt(sim, 0, 5), (Bytes{0x3E, 0x01, 0xC3, 0x00, 0x00}));
}

} // namespace
