// Macros, conditional assembly and INCLUDE in the extended syntax: each feature as a table row
// (source, the bytes it makes), their errors with both places named, and included files read from
// a real folder.
#include <gtest/gtest.h>

#include "asm/assembly.h"
#include "asm/listing.h"
#include "tests/core/assembly_cases.h"
#include "tests/test_files.h"

namespace {

struct ExpansionCase {
    const char* what;
    Lines lines;
    Bytes bytes;
};

const std::vector<ExpansionCase> expansionCases = {
    {"parameters are substituted as text, registers and expressions alike",
     {"LOAD MACRO reg, value", "MVI reg, value+1", "ENDM", "LOAD B, 2*3", "load c, 'A'"},
     {0x06, 0x07, 0x0E, 0x42}},
    {"a missing argument is empty text", {"P MACRO x, y", "DB 1 y", "ENDM", "P 5"}, {0x01}},
    {"LOCAL labels are unique per expansion",
     {"WAIT MACRO", "LOCAL again", "again: DCR C", "JNZ again", "ENDM", "WAIT", "WAIT"},
     {0x0D, 0xC2, 0x00, 0x00, 0x0D, 0xC2, 0x04, 0x00}},
    {"a label before a call names the expansion's address",
     {"TWICE MACRO", "NOP", "NOP", "ENDM", "NOP", "here: TWICE", "JMP here"},
     {0x00, 0x00, 0x00, 0xC3, 0x01, 0x00}},
    {"a macro calls another",
     {"ONE MACRO r", "INR r", "ENDM", "TWO MACRO", "ONE A", "ONE B", "ENDM", "TWO"},
     {0x3C, 0x04}},
    {"REPT repeats its lines", {"REPT 3", "INX H", "ENDM"}, {0x23, 0x23, 0x23}},
    {"REPT nests and takes an expression",
     {"N EQU 2", "REPT N", "REPT N-1", "NOP", "ENDM", "INR A", "ENDM"},
     {0x00, 0x3C, 0x00, 0x3C}},
    {"REPT 0 makes nothing", {"REPT 0", "NOP", "ENDM", "HLT"}, {0x76}},
    {"IF takes its branch",
     {"DEBUG EQU 1", "IF DEBUG", "MVI A, 1", "ELSE", "MVI A, 2", "ENDIF"},
     {0x3E, 0x01}},
    {"ELSE takes the other",
     {"DEBUG EQU 0", "IF DEBUG", "MVI A, 1", "ELSE", "MVI A, 2", "ENDIF"},
     {0x3E, 0x02}},
    {"IFs nest, and a false outer IF leaves out its inner ELSE",
     {"IF 0", "IF 1", "NOP", "ELSE", "HLT", "ENDIF", "ELSE", "IF 2 - 1", "INR A", "ENDIF", "ENDIF"},
     {0x3C}},
    {"IF reads labels above it and the address", {"NOP", "here:", "IF here", "INR B", "ENDIF"}, {0x00, 0x04}},
    {"IFDEF and IFNDEF ask whether a name is defined",
     {"X EQU 5", "IFDEF X", "INR A", "ENDIF", "IFNDEF Y", "INR B", "ENDIF", "IFDEF Y", "HLT", "ENDIF"},
     {0x3C, 0x04}},
    {"a macro's body may hold an IF on its parameter",
     {"PICK MACRO n", "IF n", "INR A", "ELSE", "DCR A", "ENDIF", "ENDM", "PICK 1", "PICK 0"},
     {0x3C, 0x3D}},
    {"a macro defined under a false IF is not defined",
     {"IF 0", "M MACRO", "HLT", "ENDM", "ENDIF", "IFDEF M", "NOP", "ENDIF", "INR A"},
     {0x3C}},
};

TEST(AsmMacros, ExpandsAsWritten) {
    for (const ExpansionCase& each : expansionCases) {
        const Assembly assembly = extended(each.lines);
        EXPECT_TRUE(assembly.ok()) << each.what << ": " << (assembly.ok() ? "" : assembly.error->message);
        EXPECT_EQ(bytesOf(assembly), each.bytes) << each.what;
    }
}

struct ErrorCase {
    const char* what;
    Lines lines;
    std::size_t lineNumber;
    std::string message;
    std::string hintStart;
};

const std::vector<ErrorCase> errorCases = {
    {"an error inside an expansion names the macro's line and the call's",
     {"NOP", "SET1 MACRO v", "MVI A, v", "ENDM", "SET1 MISSING"},
     5,
     "Undefined symbol: MISSING (in macro SET1 at line 3, called in line 5)",
     "hint: nothing defines MISSING:"},
    {"ENDM without MACRO", {"NOP", "ENDM"}, 2, "ENDM without MACRO or REPT", "hint: ENDM closes"},
    {"MACRO without ENDM", {"M MACRO", "NOP"}, 1, "MACRO without ENDM", "hint: end the macro's body"},
    {"IF without ENDIF", {"IF 1", "NOP"}, 1, "IF without ENDIF", "hint: close every IF"},
    {"ELSE without IF", {"ELSE"}, 1, "ELSE without IF", "hint: ELSE stands between"},
    {"a second ELSE",
     {"IF 1", "ELSE", "ELSE", "ENDIF"},
     3,
     "A second ELSE for one IF",
     "hint: an IF takes one"},
    {"an IF must close inside its macro",
     {"M MACRO", "IF 1", "ENDM", "M", "ENDIF"},
     4,
     "IF without ENDIF (in macro M at line 2, called in line 4)",
     "hint: close every IF"},
    {"an IF reads only names defined above it",
     {"IF LATER", "ENDIF", "LATER EQU 1"},
     1,
     "Undefined symbol: LATER",
     "hint: nothing defines"},
    {"too many arguments",
     {"M MACRO a", "ENDM", "M 1, 2"},
     3,
     "Macro M takes 1 parameter, not 2",
     "hint: call"},
    {"a macro that calls itself",
     {"R MACRO", "R", "ENDM", "R"},
     4,
     "Macros nested too deep (more than 32 levels): does R call itself? (in macro R at line 2, called in "
     "line 2)",
     "hint: a macro that calls itself"},
    {"a REPT of REPTs past a quarter of a million lines",
     {"REPT 1000", "REPT 1000", "N SET 1", "ENDM", "ENDM"},
     5,
     "Macro expansion too long: more than 250000 lines (in the REPT of line 2, at line 3)",
     "hint: a REPT inside a REPT"},
    {"a macro named as an instruction",
     {"MOV MACRO", "ENDM"},
     1,
     "A macro cannot be named MOV: it is an instruction or a directive",
     ""},
    {"LOCAL outside a macro", {"LOCAL x"}, 1, "LOCAL outside a macro", "hint: LOCAL names labels"},
};

TEST(AsmMacros, ErrorsNameTheirLines) {
    for (const ErrorCase& each : errorCases) {
        const Assembly assembly = extended(each.lines);
        ASSERT_FALSE(assembly.ok()) << each.what;
        EXPECT_EQ(assembly.error->lineNumber, each.lineNumber) << each.what;
        EXPECT_EQ(assembly.error->message, each.message) << each.what;
        EXPECT_TRUE(assembly.error->hint.starts_with(each.hintStart))
            << each.what << ": " << assembly.error->hint;
    }
}

TEST(AsmMacros, StandardSyntaxKeepsRefusingTheDirectives) {
    const Assembly assembly = assemble({"M MACRO", "ENDM"}, {0, Syntax::STANDARD});
    ASSERT_FALSE(assembly.ok());
    EXPECT_EQ(assembly.error->hint.substr(0, 37), "hint: MACRO is a directive of the ext");
}

TEST(AsmMacros, ListingShowsEachExpansionUnderItsCall) {
    const Assembly assembly = extended(
        {"TWO MACRO r", "INR r", "INR r", "ENDM", "TWO B", "IF 0", "HLT", "ENDIF", "REPT 1", "NOP", "ENDM"});
    ASSERT_TRUE(assembly.ok());
    EXPECT_EQ(listingText(assembly), "                 TWO MACRO r\n"
                                     "                 INR r\n"
                                     "                 INR r\n"
                                     "                 ENDM\n"
                                     "0000             TWO B\n"
                                     "0000  04         + INR B\n"
                                     "0001  04         + INR B\n"
                                     "0002             IF 0\n"
                                     "                 HLT\n"
                                     "0002             ENDIF\n"
                                     "0002             REPT 1\n"
                                     "                 NOP\n"
                                     "                 ENDM\n"
                                     "0002  00         + NOP\n"
                                     "Total size: 3 bytes\n");
}

TEST(AsmMacros, IncludeReadsFilesRelativeToTheIncludingFile) {
    const TempFolder temp("asm_include");
    std::filesystem::create_directories(temp / "lib");
    temp.write("lib/io.asm", "INCLUDE \"defs.asm\"\nSHOW MACRO\n OUT PORT\n ENDM\n");
    temp.write("lib/defs.asm", "PORT EQU 10H\n");
    const std::string main = (temp / "main.asm").string();
    const Assembly assembly = extended({"INCLUDE \"lib/io.asm\"", "MVI A, 1", "SHOW", "HLT"}, main);
    ASSERT_TRUE(assembly.ok()) << assembly.error->message;
    EXPECT_EQ(bytesOf(assembly), (Bytes{0x3E, 0x01, 0xD3, 0x10, 0x76}));
    EXPECT_EQ(listingText(assembly), "0000             INCLUDE \"lib/io.asm\"\n"
                                     "      ---- lib/io.asm\n"
                                     "0000             INCLUDE \"defs.asm\"\n"
                                     "      ---- lib/defs.asm\n"
                                     "0000             PORT EQU 10H\n"
                                     "      ---- lib/io.asm\n"
                                     "                 SHOW MACRO\n"
                                     "                  OUT PORT\n"
                                     "                  ENDM\n"
                                     "      ---- main.asm\n"
                                     "0000  3E 01      MVI A, 1\n"
                                     "0002             SHOW\n"
                                     "0002  D3 10      + OUT PORT\n"
                                     "0004  76         HLT\n"
                                     "Total size: 5 bytes\n");
}

TEST(AsmMacros, IncludeErrorsNameTheFileAndLine) {
    const TempFolder temp("asm_include_errors");
    temp.write("bad.asm", "NOP\nMVI A, NOWHERE\n");
    temp.write("self.asm", "INCLUDE \"self.asm\"\n");
    temp.write("a.asm", "INCLUDE \"b.asm\"\n");
    temp.write("b.asm", "INCLUDE \"a.asm\"\n");
    temp.write("deep.asm", "INCLUDE \"deep2.asm\"\n");
    std::string chain;
    for (int level = 2; level <= 20; ++level)
        temp.write("deep" + std::to_string(level) + ".asm",
                   "INCLUDE \"deep" + std::to_string(level + 1) + ".asm\"\n");
    const std::string main = (temp / "main.asm").string();
    struct Case {
        std::string include;
        std::string message;
    };
    const Case cases[] = {
        {"bad.asm", "Undefined symbol: NOWHERE (in bad.asm line 2)"},
        {"missing.asm", "Cannot open the include file: missing.asm (No such file or directory)"},
        {"self.asm", "INCLUDE cycle: self.asm is already being read (in self.asm line 1)"},
        {"a.asm", "INCLUDE cycle: a.asm is already being read (in b.asm line 1)"},
        {"main.asm", "INCLUDE cycle: main.asm is already being read (it is the program itself)"},
        {"deep.asm", "INCLUDE nested too deep (more than 16 files) (in deep16.asm line 1)"},
    };
    for (const Case& each : cases) {
        const Assembly assembly = extended({"NOP", "INCLUDE \"" + each.include + "\""}, main);
        ASSERT_FALSE(assembly.ok()) << each.include;
        EXPECT_EQ(assembly.error->message, each.message);
        EXPECT_EQ(assembly.error->lineNumber, 2u) << each.include;
        EXPECT_FALSE(assembly.error->hint.empty()) << each.include;
    }
}

} // namespace
