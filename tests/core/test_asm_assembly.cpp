#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "asm/assembler.h"
#include "asm/assembly.h"
#include "asm/editor_lines.h"
#include "asm/program_loader.h"
#include "sim/kestrin.h"
#include "tests/core/assembly_cases.h"
#include "tests/stream_capture.h"

namespace {

const std::string EXTENDED =
    "the extended syntax (kestrin-run --syntax extended, or \"Extended syntax\" in the code editor)";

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
        const Assembly assembly = assemble(c.lines);
        ASSERT_TRUE(assembly.ok()) << assembly.error->message;
        const Bytes produced = bytesOf(assembly);
        EXPECT_EQ(Bytes(produced.begin(), produced.begin() + std::min(produced.size(), c.bytes.size())),
                  Bytes(c.bytes.begin(), c.bytes.begin() + std::min(produced.size(), c.bytes.size())));

        StreamCapture capture;
        kestrin sim;
        sim.loadProgramLines(c.lines, 0);
        EXPECT_EQ(memoryAt(sim, 0, c.bytes.size()), c.bytes);
        EXPECT_EQ(capture.stderrText(), "");
    }
}

// Assembly alone touches nothing: no narration, no machine, no process-wide labels.
TEST(Assembly, IsAPureStep) {
    StreamCapture capture;
    symbolTable = {{"KEPT", 7}};
    const Assembly assembly = assemble({"START:", "MVI A, 5", "JMP START"}, {0x100, Syntax::STANDARD});
    EXPECT_EQ(capture.stdoutText(), "");
    EXPECT_EQ(capture.stderrText(), "");
    EXPECT_EQ(symbolTable, (SymbolTable{{"KEPT", 7}}));
    EXPECT_EQ(assembly.symbols, (std::map<std::string, std::uint16_t>{{"START", 0x100}}));
    EXPECT_EQ(bytesOf(assembly), (Bytes{0x3E, 0x05, 0xC3, 0x00, 0x01}));
    EXPECT_EQ(assembly.bytes.front().address, 0x100);
    EXPECT_EQ(assembly.startAddress, 0x100);
    EXPECT_EQ(assembly.lineAddresses(), (Addresses{std::nullopt, 0x100, 0x102}));
}

TEST(Assembly, EachByteIsWrittenAndShown) {
    StreamCapture capture;
    kestrin sim;
    std::uint16_t start = 0;
    ProgramLoader().loadLines(
        [&sim](std::uint16_t address, std::uint8_t value) { sim.memory().write(address, value); },
        {"START:", "MVI A, 62"}, start);
    EXPECT_EQ(capture.stdoutLines(),
              (Lines{"Memory{0} = 3e", "Loaded at: ", "Display { 16bit-8bit } >> a: { 0 } b: { 3e }",
                     "Memory{1} = 3e", "Loaded at: ", "Display { 16bit-8bit } >> a: { 1 } b: { 3e }"}));
    EXPECT_EQ(start, 2) << "the loader writes back the address after the program";
    EXPECT_EQ(symbolTable.at("START"), 0);
}

// A program may end exactly at FFFF; one byte more is refused instead of wrapping over address 0.
TEST(Assembly, AProgramPastFFFFDoesNotFit) {
    const Assembly fits = assemble({"HERE:", "JMP HERE"}, {65533, Syntax::STANDARD});
    ASSERT_TRUE(fits.ok());
    EXPECT_EQ(fits.bytes.back().address, 0xFFFF);

    const Assembly past = assemble({"HERE:", "JMP HERE"}, {65534, Syntax::STANDARD});
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(past.error->message, "Program does not fit in memory");
    EXPECT_EQ(past.error->lineNumber, 2u);
    EXPECT_TRUE(past.bytes.empty());
}

TEST(Assembly, LineAddressesFollowTheSourceLines) {
    StreamCapture capture;
    kestrin sim;
    sim.loadProgramLines({"; counter", "START:", "  MVI A, 5", "", "JMP START", "A"}, 0);
    EXPECT_EQ(sim.loadedProgram().lineAddresses(),
              (Addresses{std::nullopt, std::nullopt, 0, std::nullopt, 2, std::nullopt}));
}

// A line that does not assemble: the exact message, and what the loader writes on standard error.
struct FailureCase {
    Lines lines;
    std::string failingLine;
    std::string message;
    std::string hint = "";
};

const std::vector<FailureCase> failureCases = {
    {{"  MVI A, FOO ; load"},
     "MVI A, FOO",
     "Undefined symbol: FOO",
     "hint: nothing defines FOO: a label is a line of its own (FOO:); FOO EQU value needs the extended "
     "syntax"},
    {{"MVI a, 5"},
     "MVI a, 5",
     "Undefined symbol: a",
     "hint: register names are upper case in a program file: write A, or use " + EXTENDED},
    {{"loop:", "JMP LOOP"},
     "JMP LOOP",
     "Undefined symbol: LOOP",
     "hint: labels keep their letter case: the label is written loop"},
    {{"MVI A, FFH"},
     "MVI A, FFH",
     "Undefined symbol: FFH",
     "hint: a hexadecimal number must begin with a digit: write 0FFH"},
    {{"MVI A, -5"}, "MVI A, -5", "Undefined symbol: -5"},
    {{"ORG 2000H"}, "ORG 2000H", "Unknown instruction: ORG", "hint: ORG is a directive of " + EXTENDED},
    {{"db 5"}, "db 5", "Unknown instruction: DB", "hint: DB is a directive of " + EXTENDED},
    {{"FOO BAR, 5"},
     "FOO BAR, 5",
     "Undefined symbol: BAR",
     "hint: nothing defines BAR: a label is a line of its own (BAR:); BAR EQU value needs the extended "
     "syntax"},
    {{"LOOP :"},
     "LOOP :",
     "Unexpected token type: 5 at line 1, column 6",
     "hint: write the label without a blank before its colon: LOOP:"},
    {{"MY LABEL:"},
     "MY LABEL:",
     "Unexpected token type: 5 at line 1, column 9",
     "hint: a ':' cannot start an operand; a label is one word on a line of its own, as LOOP:"},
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
        try {
            sim.loadProgramLines(c.lines, 0);
            ADD_FAILURE() << "loaded without error";
        } catch (const LoadError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
            EXPECT_EQ(error.failingLine(), c.failingLine);
            EXPECT_EQ(error.lineNumber(), c.lines.size());
            EXPECT_EQ(error.hint(), c.hint);
        }
        EXPECT_EQ(capture.stderrText(), "Error in line: " + c.failingLine + "\n" + c.message + "\n" +
                                            (c.hint.empty() ? "" : c.hint + "\n"));
    }
}

TEST(ProgramLoader, ReportsEveryErrorInLineOrder) {
    StreamCapture capture;
    kestrin sim;
    try {
        sim.loadProgramLines({"MVI A, FOO", "NOP", "DB 5"}, 0);
        ADD_FAILURE() << "loaded without error";
    } catch (const LoadError& error) {
        EXPECT_EQ(error.lineNumber(), 1u);
        ASSERT_NE(error.assembly(), nullptr);
        EXPECT_EQ(error.assembly()->errors.size(), 2u);
    }
    EXPECT_EQ(capture.stderrText(),
              "Error in line: MVI A, FOO\nUndefined symbol: FOO\nhint: nothing defines FOO: a label is a "
              "line of its own (FOO:); FOO EQU value needs the extended syntax\nError in line: DB 5\n"
              "Unknown instruction: DB\nhint: DB is a directive of " +
                  EXTENDED + "\n");
}

// A failed load writes nothing: memory and the last program stay as they were.
TEST(ProgramLoader, AFailedLoadChangesNothing) {
    StreamCapture capture;
    kestrin sim;
    sim.loadProgramLines({"OLD:", "MVI C, 9"}, 0);
    capture.clear();
    EXPECT_THROW(sim.loadProgramLines({"MVI A, 1", "MVI B, 2", "NOP", "HLT", "JMP NOWHERE", "NOP"}, 0),
                 LoadError);
    EXPECT_EQ(memoryAt(sim, 0, 7), (Bytes{0x0E, 0x09, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sim.loadedProgram().lineAddresses(), (Addresses{std::nullopt, 0}));
    EXPECT_EQ(symbolTable.at("OLD"), 0);
    EXPECT_EQ(capture.stdoutText().find("Loaded at"), std::string::npos) << "no byte narrated";
}

TEST(ProgramLoader, EmptyListIsNoCode) {
    StreamCapture capture;
    kestrin sim;
    EXPECT_THROW(sim.loadProgramLines({}, 0), LoadError);
    EXPECT_EQ(capture.stderrText(), "Error: No Code Found ... \n");
}

TEST(ProgramLoader, LabelsOfTheLastLoadAreGoneAtTheNext) {
    StreamCapture capture;
    kestrin sim;
    sim.loadProgramLines({"OLD:", "NOP"}, 0);
    EXPECT_THROW(sim.loadProgramLines({"JMP OLD"}, 0), LoadError);
    EXPECT_EQ(capture.stderrText(),
              "Error in line: JMP OLD\nUndefined symbol: OLD\nhint: nothing defines OLD: a label is a line "
              "of its own (OLD:); OLD EQU value needs the extended syntax\n");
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
        sim.loadProgramFile(write("prog.asm", text), 0);
        const bool commentsOnly = text[0] == ';';
        EXPECT_EQ(sim.loadedProgram().size(), commentsOnly ? 0u : 5u);
        EXPECT_EQ(memoryAt(sim, 0, 5), commentsOnly ? Bytes(5, 0) : (Bytes{0x3E, 0x05, 0xC3, 0x00, 0x00}));
        EXPECT_EQ(capture.stderrText(), "");
    }
}

TEST_F(ProgramFiles, MissingEmptyAndUnreadableFiles) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {(folder / "prog.asm").string(),
         "Error: Cant Open the File ... " + (folder / "prog.asm").string() + "\nNo such file or directory\n"},
        {write("empty.asm", ""), "Error: No Code Found ... \n"},
        {folder.string(), "Error: Cant Open the File ... " + folder.string() + "\nIs a directory\n"},
    };
    for (const auto& [path, report] : cases) {
        StreamCapture capture;
        kestrin sim;
        EXPECT_THROW(sim.loadProgramFile(path, 0), LoadError) << path;
        EXPECT_EQ(capture.stderrText(), report);
        EXPECT_TRUE(sim.loadedProgram().lines.empty());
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

using NumberedTexts = std::vector<std::pair<std::size_t, std::string>>;

NumberedTexts warningsOf(const Assembly& assembly) {
    NumberedTexts found;
    for (const AssemblyWarning& warning : assembly.warnings)
        found.emplace_back(warning.lineNumber, warning.message);
    return found;
}

// A bare decimal address of four or more digits, or of 256 and above, is warned about; a byte
// operand, a suffixed number and a small address are not.
TEST(Warnings, DecimalAddressesInTheStandardSyntax) {
    const Assembly assembly =
        assemble({"LDA 5000", "LXI H, 0100", "MVI A, 300", "JMP 255", "STA 1FH", "LHLD 65535", "HLT"});
    ASSERT_TRUE(assembly.ok());
    EXPECT_EQ(warningsOf(assembly),
              (NumberedTexts{{1, "5000 is decimal (1388H); write 5000H for hexadecimal"},
                             {2, "0100 is decimal (0064H); write 0100H for hexadecimal"},
                             {6, "65535 is decimal (0FFFFH); write 65535H for hexadecimal"}}));
}

// In the hexadecimal radix B is a digit: 101B is 101BH, and only a number that could have been
// meant as binary (or, ending in D, as decimal) is warned about.
TEST(Warnings, HexadecimalRadixReadsBareNumbersAsHex) {
    AssemblyOptions options;
    options.radix = NumberRadix::HEXADECIMAL;
    const Assembly assembly =
        assemble({"LDA 5000", "MVI A, 1F", "LXI B, 101B", "MVI C, 17Q", "MVI D, 10H"}, options);
    ASSERT_TRUE(assembly.ok()) << assembly.error->message;
    EXPECT_EQ(warningsOf(assembly),
              (NumberedTexts{{3, "101B is hexadecimal (101BH) in radix 16; write 05H for binary 101"}}));
    EXPECT_EQ(bytesOf(assembly),
              (Bytes{0x3A, 0x00, 0x50, 0x3E, 0x1F, 0x01, 0x1B, 0x10, 0x0E, 0x0F, 0x16, 0x10}));
    options.syntax = Syntax::EXTENDED;
    EXPECT_EQ(bytesOf(assemble({"lda 5000+1", "db 0ff, 10"}, options)),
              (Bytes{0x3A, 0x01, 0x50, 0xFF, 0x10}));
}

// Numbers that read other than a student may have meant: decimal port numbers (switches on 80H
// are not read by IN 80), and in the hexadecimal radix numbers ending in B or D.
TEST(Warnings, PortsAndNumbersEndingInBOrD) {
    struct Row {
        Syntax syntax;
        NumberRadix radix;
        std::string line;
        std::string warning; // "" for none
    };
    const NumberRadix DEC = NumberRadix::DECIMAL, HEX = NumberRadix::HEXADECIMAL;
    const Syntax STANDARD = Syntax::STANDARD, EXTENDED = Syntax::EXTENDED;
    const std::vector<Row> rows = {
        {STANDARD, DEC, "IN 80", "80 is decimal (50H); write 80H for hexadecimal"},
        {STANDARD, DEC, "OUT 82", "82 is decimal (52H); write 82H for hexadecimal"},
        {EXTENDED, DEC, "in 255", "255 is decimal (0FFH); write 255H for hexadecimal"},
        {STANDARD, DEC, "OUT 1", ""},
        {STANDARD, DEC, "IN 80H", ""},
        {STANDARD, DEC, "MVI A, 80", ""},
        {STANDARD, HEX, "LXI H, 12D", "12D is hexadecimal (12DH) in radix 16; write 0CH for decimal 12"},
        {EXTENDED, HEX, "db 1b", "1b is hexadecimal (1BH) in radix 16; write 01H for binary 1"},
        {EXTENDED, HEX, "lxi h, 101b+1", "101b is hexadecimal (101BH) in radix 16; write 05H for binary 101"},
        {STANDARD, HEX, "MVI A, 2B", ""},
        {STANDARD, HEX, "IN 80", ""},
        {STANDARD, HEX, "LXI H, 0x1B", ""},
        {STANDARD, HEX, "MVI A, 1D", "1D is hexadecimal (1DH) in radix 16; write 01H for decimal 1"},
        {STANDARD, DEC, "OUT 0FEH", ""},
    };
    for (const Row& row : rows) {
        AssemblyOptions options;
        options.syntax = row.syntax;
        options.radix = row.radix;
        const Assembly assembly = assemble({row.line}, options);
        ASSERT_TRUE(assembly.ok()) << row.line << ": " << assembly.error->message;
        EXPECT_EQ(warningsOf(assembly),
                  row.warning.empty() ? NumberedTexts{} : (NumberedTexts{{1, row.warning}}))
            << row.line;
    }
}

// The extended syntax takes // comments, and E100H or ffh as numbers when no symbol has the name.
TEST(Warnings, ExtendedSyntaxTakesHexWithALetterFirstAndSlashComments) {
    const Assembly assembly = assemble({"lda 5000 // five thousand", "mvi a, ffh", "lxi h, E100H",
                                        "jmp 5000+1", "db \"a//b\" ; kept", "fah: nop", "jmp fah"},
                                       {0, Syntax::EXTENDED});
    ASSERT_TRUE(assembly.ok()) << assembly.error->message;
    EXPECT_EQ(bytesOf(assembly), (Bytes{0x3A, 0x88, 0x13, 0x3E, 0xFF, 0x21, 0x00, 0xE1, 0xC3, 0x89, 0x13,
                                        0x61, 0x2F, 0x2F, 0x62, 0x00, 0xC3, 0x0F, 0x00}));
    EXPECT_EQ(
        warningsOf(assembly),
        (NumberedTexts{
            {1, "5000 is decimal (1388H); write 5000H for hexadecimal"},
            {2, "ffh is read as the hexadecimal number 0ffh; write 0ffh (a number begins with a digit)"},
            {3, "E100H is read as the hexadecimal number 0E100H; write 0E100H (a number begins with a "
                "digit)"}}));
}

} // namespace
