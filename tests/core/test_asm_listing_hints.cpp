// The listing, the hints, the mended faults and the source-file reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "asm/assembly.h"
#include "asm/listing.h"
#include "asm/source_file.h"

namespace {

using Lines = std::vector<std::string>;

TEST(Listing, AddressBytesSourceAndTotal) {
    const Assembly assembly = assemble({"; store 5", "START:", "MVI A, 5", "STA 2000H", "JMP START"});
    ASSERT_TRUE(assembly.ok());
    EXPECT_EQ(listingText(assembly), "                 ; store 5\n"
                                     "0000             START:\n"
                                     "0000  3E 05      MVI A, 5\n"
                                     "0002  32 00 20   STA 2000H\n"
                                     "0005  C3 00 00   JMP START\n"
                                     "Total size: 8 bytes\n");
    EXPECT_EQ(symbolTableText(assembly), "Symbols:\n0000  START\n");
}

TEST(Listing, LongDataGoesOnOverRowsOfThree) {
    const Assembly assembly = assemble({"org 0fffah", "msg: db \"HELLO\"", "db 0"}, {0, Syntax::EXTENDED});
    ASSERT_TRUE(assembly.ok());
    EXPECT_EQ(listingText(assembly), "FFFA             org 0fffah\n"
                                     "FFFA  48 45 4C   msg: db \"HELLO\"\n"
                                     "FFFD  4C 4F\n"
                                     "FFFF  00         db 0\n"
                                     "Total size: 6 bytes\n");
    EXPECT_EQ(symbolTableText(assemble({"NOP"})), "Symbols: none\n");
}

const std::string EXTENDED =
    "the extended syntax (kestrin-run --syntax extended, or \"Extended syntax\" in the code editor)";

struct HintCase {
    Lines lines;
    Syntax syntax;
    std::string hint;
};

const std::vector<HintCase> hintCases = {
    {{"l1: push psw"},
     Syntax::STANDARD,
     "hint: put the label on its own line (l1:) and the instruction on the next, or use " + EXTENDED},
    {{"LXI SP, 0040H", "lxi sp,0040h"},
     Syntax::STANDARD,
     "hint: register names are upper case in a program file: write SP, or use " + EXTENDED},
    {{"MVI A, FFH"}, Syntax::STANDARD, "hint: a hexadecimal number must begin with a digit: write 0FFH"},
    {{"lda e100"},
     Syntax::EXTENDED,
     "hint: a hexadecimal number begins with a digit and ends with H: write 0e100H"},
    {{"DB 5"}, Syntax::STANDARD, "hint: DB is a directive of " + EXTENDED},
    {{"COUNT EQU 5"}, Syntax::STANDARD, "hint: EQU is a directive of " + EXTENDED},
    {{"JMP $"}, Syntax::STANDARD, "hint: $ (the address of the current line) belongs to " + EXTENDED},
    {{"MVI A, 'A'"},
     Syntax::STANDARD,
     "hint: a character literal such as 'A' belongs to " + EXTENDED + "; here write its code (41H for 'A')"},
    {{"C:", "JMP C"},
     Syntax::STANDARD,
     "hint: C is a register name, so it cannot name a label: rename the label"},
    {{"c: nop", "jmp c"},
     Syntax::EXTENDED,
     "hint: c is a register name, so it cannot name a label: rename the label"},
    {{"loop:", "JMP LOOP"},
     Syntax::STANDARD,
     "hint: labels keep their letter case: the label is written loop"},
    {{"LOOP :"}, Syntax::STANDARD, "hint: write the label without a blank before its colon: LOOP:"},
    {{"MVI A, FOO"},
     Syntax::STANDARD,
     "hint: nothing defines FOO: a label is a line of its own (FOO:); FOO EQU value needs the extended "
     "syntax"},
    {{"MVI A, FOO"},
     Syntax::EXTENDED,
     "hint: nothing defines FOO: write a label (FOO:) or a constant (FOO EQU value)"},
    {{"MVI A, -5"}, Syntax::STANDARD, ""},
    // What students write most, from programs meant for other tools and kits.
    {{"JMP START", "MVI A, 1", "START: NOP"},
     Syntax::STANDARD,
     "hint: line 3 defines START: beside an instruction: put the label on its own line, or use " + EXTENDED},
    {{"MVI A, 5 // five"}, Syntax::STANDARD, "hint: ; starts a comment in 8085 assembly, not //"},
    {{"LDA E100"},
     Syntax::STANDARD,
     "hint: a hexadecimal number begins with a digit and ends with H: write 0E100H"},
    {{"LDA E1H"}, Syntax::STANDARD, "hint: a hexadecimal number must begin with a digit: write 0E1H"},
    {{"MOV A, :B"},
     Syntax::STANDARD,
     "hint: a ':' cannot start an operand; a label is one word on a line of its own, as LOOP:"},
    {{"Program to add two numbers"},
     Syntax::STANDARD,
     "hint: Program is not an 8085 mnemonic; a title or a note needs ; in front"},
    {{"MVI\xC2\xA0"
      "A, 5"},
     Syntax::STANDARD,
     "hint: the line holds a character outside ASCII (often a pasted non-breaking space or curly quote): "
     "retype it"},
};

TEST(Hints, EachKnownCauseGetsItsHint) {
    for (const auto& c : hintCases) {
        SCOPED_TRACE(c.lines.back());
        const Assembly assembly = assemble(c.lines, {0, c.syntax});
        ASSERT_FALSE(assembly.ok());
        EXPECT_EQ(assembly.error->hint, c.hint) << assembly.error->message;
    }
}

struct MendCase {
    const char* what;
    Lines lines;
    std::string message;
    std::size_t lineNumber;
};

const std::vector<MendCase> mendCases = {
    {"a non-breaking space is named, not taken for the end of the line",
     {"NOP", "\xC2\xA0MVI A, 5"},
     "Unexpected character 0xC2 at line 2, column 1",
     2},
    {"a label named with a number is refused, so JNC 9 cannot jump to address 9",
     {"9:", "JNC 9"},
     "Label cannot begin with a digit: 9",
     1},
    {"a number too large for the operand conversions, at 11 digits",
     {"MVI A, 99999999999"},
     "Number too large: 99999999999 at line 1, column 8",
     1},
    {"and at 20 digits",
     {"MVI A, 99999999999999999999"},
     "Number too large: 99999999999999999999 at line 1, column 8",
     1},
};

TEST(Mends, SmallestFixtures) {
    for (const auto& c : mendCases) {
        SCOPED_TRACE(c.what);
        const Assembly assembly = assemble(c.lines);
        ASSERT_FALSE(assembly.ok());
        EXPECT_EQ(assembly.error->message, c.message);
        EXPECT_EQ(assembly.error->lineNumber, c.lineNumber);
    }
}

// A line of ten million characters: one error, its line and message each cut to 200 characters,
// with their real length.
TEST(Mends, AHugeLineIsReportedOnceAndCut) {
    const std::string name(10'000'000, 'X');
    const Assembly assembly = assemble({"MVI A, " + name});
    ASSERT_FALSE(assembly.ok());
    EXPECT_EQ(assembly.error->line, ("MVI A, " + name).substr(0, 200) + "... (10000007 characters)");
    EXPECT_EQ(assembly.error->message,
              ("Undefined symbol: " + name).substr(0, 200) + "... (10000018 characters)");

    // Signs are counted, not recursed into: a million of them cannot exhaust the stack.
    const Assembly signs = assemble({"MVI A, " + std::string(1'000'000, '-') + "1"}, {0, Syntax::EXTENDED});
    ASSERT_TRUE(signs.ok()) << signs.error->message;
    EXPECT_EQ(signs.bytes.back().value, 1);

    const Assembly data = assemble({"DB " + std::string(5'000'000, '1')}, {0, Syntax::EXTENDED});
    EXPECT_EQ(data.error->message.substr(0, 18), "Number too large: ");
}

class SourceFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("kestrin_source_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(folder);
    }
    std::string write(const std::string& name, const std::string& text) {
        const auto path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::string causeOf(const std::string& path) {
        try {
            readSourceLines(path);
        } catch (const SourceFileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Error: Cant Open the File ... " + path + "\n" + error.cause());
            return error.cause();
        }
        return "read";
    }
    std::filesystem::path folder;
};

TEST_F(SourceFiles, LinesAsTheLoaderAlwaysReadThem) {
    struct Case {
        std::string text;
        Lines lines;
        std::vector<std::size_t> numbers;
        std::size_t total;
    };
    const Case cases[] = {
        {"NOP\r\nHLT", {"NOP\r", "HLT"}, {1, 2}, 2},
        // Blank lines (blanks, tabs, a carriage return) are left out but still counted.
        {"NOP\n\n \t\r\nHLT\n\n", {"NOP", "HLT"}, {1, 4}, 5},
        {"; only a comment\n", {"; only a comment"}, {1}, 1},
        {"", {}, {}, 0},
        {"\n\n\n", {}, {}, 3},
        // A UTF-8 byte-order mark, as some editors write, is not part of the first line.
        {"\xEF\xBB\xBFNOP\n", {"NOP"}, {1}, 1},
    };
    for (const Case& each : cases) {
        const NumberedLines read = readSourceLines(write("a.asm", each.text));
        EXPECT_EQ(read.lines, each.lines) << each.text;
        EXPECT_EQ(read.numbers, each.numbers) << each.text;
        EXPECT_EQ(read.total, each.total) << each.text;
    }
}

// The assembler never sees a file's blank lines, yet errors name the file's own line numbers and
// the listing shows the blank lines where the file has them.
TEST_F(SourceFiles, LeftOutBlankLinesKeepTheFilesNumbering) {
    const NumberedLines read = readSourceLines(write("p.asm", "\n\nMVI A, 5\n\nJMP FOO\n\n\n"));
    AssemblyOptions options;
    options.shownLineNumbers = read.numbers;
    options.textLineCount = read.total;
    Assembly assembly = assemble(read.lines, options);
    ASSERT_EQ(assembly.errors.size(), 1u);
    EXPECT_EQ(assembly.errors[0].lineNumber, 5u);
    EXPECT_TRUE(
        listingText(assembly).starts_with("\n\n0000  3E 05      MVI A, 5\n\n0002             JMP FOO\n"));

    options.shownLineNumbers = {3, 5};
    assembly = assemble({"MVI A, 5", "HLT"}, options);
    EXPECT_EQ(listingText(assembly),
              "\n\n0000  3E 05      MVI A, 5\n\n0002  76         HLT\n\n\nTotal size: 3 bytes\n");
}

TEST_F(SourceFiles, RefusedFilesNameTheirCause) {
    EXPECT_EQ(causeOf((folder / "missing.asm").string()), "No such file or directory");
    EXPECT_EQ(causeOf(folder.string()), "Is a directory");
    EXPECT_EQ(causeOf(write("big.asm", std::string(MAX_SOURCE_BYTES + 1, '\n'))), "File too large");
    EXPECT_EQ(causeOf(write("limit.asm", std::string(MAX_SOURCE_BYTES, '\n'))), "read");
    if (std::filesystem::exists("/dev/zero")) {
        EXPECT_EQ(causeOf("/dev/zero"), "File too large");
    }
    if (::geteuid() != 0) {
        const std::string locked = write("locked.asm", "NOP\n");
        ::chmod(locked.c_str(), 0);
        EXPECT_EQ(causeOf(locked), "Permission denied");
    }
}

// Every error of a program at once, in line order, each with its own line number in the program
// (the "line 1" inside a parser message counts within the line).
TEST(AllErrors, InLineOrderWithTheProgramsLineNumbers) {
    const Assembly assembly = assemble({"MVI A, FOO", "NOP", "MOV A, :B", "DB 5", "HLT"});
    ASSERT_EQ(assembly.errors.size(), 3u);
    EXPECT_EQ(assembly.errors[0].message, "Undefined symbol: FOO");
    EXPECT_EQ(assembly.errors[1].message, "Unexpected token type: 5 at line 1, column 8");
    EXPECT_EQ(assembly.errors[1].lineNumber, 3u);
    EXPECT_EQ(assembly.errors[1].line, "MOV A, :B");
    EXPECT_EQ(assembly.errors[2].message, "Unknown instruction: DB");
    EXPECT_EQ(assembly.errors[2].hint, "hint: DB is a directive of " + EXTENDED);
    EXPECT_EQ(assembly.error->message, assembly.errors[0].message);
}

// The code editor hands over no blank or comment lines: a hint names the line as the user sees it.
TEST(Hints, NameTheLineAsTheUserNumbersIt) {
    AssemblyOptions options;
    options.shownLineNumbers = {2, 5};
    EXPECT_EQ(assemble({"JMP START", "START: NOP"}, options).error->hint,
              "hint: line 5 defines START: beside an instruction: put the label on its own line, or use " +
                  EXTENDED);
}

TEST(AllErrors, ExtendedSyntaxBothPassesInLineOrder) {
    const Assembly assembly =
        assemble({"mvi a, nowhere", "org later", "later: nop", "x equ", "db"}, {0, Syntax::EXTENDED});
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const AssemblyError& error : assembly.errors)
        found.emplace_back(error.lineNumber, error.message);
    EXPECT_EQ(found, (std::vector<std::pair<std::size_t, std::string>>{{1, "Undefined symbol: nowhere"},
                                                                       {2, "Undefined symbol: later"},
                                                                       {4, "EQU takes 1 operand"},
                                                                       {5, "DB needs at least one value"}}));
}

TEST(AllErrors, AtMostAHundredAndNoneAfterTheTopOfMemory) {
    EXPECT_EQ(assemble(Lines(150, "JMP NOWHERE")).errors.size(), MAX_ERRORS);
    const Assembly full = assemble({"org 0fffeh", "lxi h, 0", "nop", "nop"}, {0, Syntax::EXTENDED});
    ASSERT_EQ(full.errors.size(), 1u);
    EXPECT_EQ(full.errors[0].message, DOES_NOT_FIT_MESSAGE);
}

TEST(AllErrors, TheListingHoldsThemBesideTheirLines) {
    const Assembly assembly = assemble({"MVI A, 5", "JMP FOO", "HLT"});
    EXPECT_EQ(listingText(assembly), "0000  3E 05      MVI A, 5\n"
                                     "0002             JMP FOO\n"
                                     "      error: Undefined symbol: FOO\n"
                                     "      hint: nothing defines FOO: a label is a line of its own (FOO:); "
                                     "FOO EQU value needs the extended syntax\n"
                                     "0002  76         HLT\n"
                                     "Total size: 3 bytes\n");
}

TEST(Warnings, TheListingHoldsThemBesideTheirLines) {
    EXPECT_EQ(listingText(assemble({"LDA 5000"})),
              "0000  3A 88 13   LDA 5000\n"
              "      warning: 5000 is decimal (1388H); write 5000H for hexadecimal\n"
              "Total size: 3 bytes\n");
}

} // namespace
