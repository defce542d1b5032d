// The extended syntax: each extension as one row (source, bytes, where they go, where execution
// starts), its errors, and the standard syntax refusing the same sources.
#include <gtest/gtest.h>

#include "asm/assembly.h"
#include "tests/core/assembly_cases.h"

namespace {

struct ExtensionCase {
    const char* what;
    Lines lines;
    Bytes bytes;
    std::uint16_t firstAddress;
    std::uint16_t start;
};

const std::vector<ExtensionCase> extensionCases = {
    {"a label before its instruction", {"LOOP: DCR C", "JNZ LOOP"}, {0x0D, 0xC2, 0x00, 0x00}, 0, 0},
    {"a label without a colon before a mnemonic", {"LOOP DCR C", "JNZ LOOP"}, {0x0D, 0xC2, 0x00, 0x00}, 0, 0},
    {"mnemonics and registers in lower case",
     {"lxi sp, 0040h", "mov a, m", "push psw"},
     {0x31, 0x40, 0x00, 0x7E, 0xF5},
     0,
     0},
    {"a label keeps its case", {"Next: nop", "jmp Next"}, {0x00, 0xC3, 0x00, 0x00}, 0, 0},
    {"ORG places the code and sets the start", {"org 2000h", "hlt"}, {0x76}, 0x2000, 0x2000},
    {"only the first ORG sets the start",
     {"org 100h", "jmp next", "org 200h", "next: hlt"},
     {0xC3, 0x00, 0x02, 0x76},
     0x100,
     0x100},
    {"DB with numbers, a character and a string",
     {"db 1, 0ffh, 'A', \"hi\", -1"},
     {0x01, 0xFF, 0x41, 0x68, 0x69, 0xFF},
     0,
     0},
    {"DB with a quoted string in single quotes", {"db 'it''s'"}, {0x69, 0x74, 0x27, 0x73}, 0, 0},
    {"DW stores the low byte first", {"dw 1234h, -1"}, {0x34, 0x12, 0xFF, 0xFF}, 0, 0},
    {"DS leaves room", {"ds 2", "here: dw here"}, {0x02, 0x00}, 2, 0},
    {"EQU names a value", {"count equ 5", "mvi c, count"}, {0x0E, 0x05}, 0, 0},
    {"SET may change a value, taken in source order",
     {"n set 1", "mvi a, n", "n set n+1", "mvi b, n"},
     {0x3E, 0x01, 0x06, 0x02},
     0,
     0},
    {"END with a label names the start and ends the program",
     {"dw 0", "go: hlt", "end go", "this is not read"},
     {0x00, 0x00, 0x76},
     0,
     2},
    {"$ is the address of the line", {"nop", "jmp $"}, {0x00, 0xC3, 0x01, 0x00}, 0, 0},
    {"expressions with precedence and parentheses",
     {"mvi a, 2+3*4", "mvi b, (2+3)*4", "mvi c, 7/2-1", "mvi d, -(1)"},
     {0x3E, 14, 0x06, 20, 0x0E, 2, 0x16, 0xFF},
     0,
     0},
    {"a character literal in an expression", {"cpi 'a'-20h"}, {0xFE, 0x41}, 0, 0},
    {"labels in expressions", {"lxi h, table+1", "table: db 9, 8"}, {0x21, 0x04, 0x00, 0x09, 0x08}, 0, 0},
    {"a semicolon inside a string is no comment", {"db ';', \";\" ; comment"}, {0x3B, 0x3B}, 0, 0},
    {"the standard number forms stay",
     {"mvi a, 1FH", "mvi b, 00001111B", "mvi c, 17Q"},
     {0x3E, 0x1F, 0x06, 0x0F, 0x0E, 0x0F},
     0,
     0},
};

TEST(ExtendedSyntax, EachExtension) {
    for (const auto& c : extensionCases) {
        SCOPED_TRACE(c.what);
        const Assembly assembly = extended(c.lines);
        ASSERT_TRUE(assembly.ok()) << assembly.error->message << " in " << assembly.error->line;
        EXPECT_EQ(bytesOf(assembly), c.bytes);
        EXPECT_EQ(assembly.bytes.front().address, c.firstAddress);
        EXPECT_EQ(assembly.startAddress, c.start);
    }
}

struct ErrorCase {
    Lines lines;
    std::string message;
    std::size_t lineNumber;
};

const std::vector<ErrorCase> errorCases = {
    {{"mvi a, 256"}, "Value out of range for a byte: 256", 1},
    {{"mvi a, -129"}, "Value out of range for a byte: -129", 1},
    {{"lxi h, 65536"}, "Value out of range for a word: 65536", 1},
    {{"db 300"}, "Value out of range for a byte: 300", 1},
    {{"dw -32769"}, "Value out of range for a word: -32769", 1},
    {{"x: nop", "x: nop"}, "Symbol defined twice: x", 2},
    {{"jmp nowhere"}, "Undefined symbol: nowhere", 1},
    {{"org later", "later: nop"}, "Undefined symbol: later", 1},
    {{"equ 5"}, "EQU needs a name before it", 1},
    {{"org 1, 2"}, "ORG takes 1 operand", 1},
    {{"mvi a, 1/0"}, "Division by zero", 1},
    {{"mvi a, 'ab'"}, "A string can only follow DB at column 8", 1},
    {{"db 1,"}, "Missing operand at column 6", 1},
    {{"mvi a, (1"}, "Expected ')' at column 10", 1},
    {{"9: nop"}, "Label cannot begin with a digit: 9", 1},
    {{"org 0fffeh", "lxi h, 0"}, "Program does not fit in memory", 2},
    {{"foo 5"}, "Unknown instruction: FOO", 1},
    {{"nop", "mov a, #"}, "Unexpected character 0x23 at line 2, column 8", 2},
    {{"db 'x"}, "Missing closing quote of the character literal at line 1, column 4", 1},
    {{"mvi a, 1 2"}, "Unexpected '2' at column 10", 1},
    {{"mvi a, 1+"}, "Missing value at column 10", 1},
    {{"5 nop"}, "Expected a mnemonic or a directive, not '5' at column 1", 1},
    {{", nop"}, "Expected a mnemonic or a directive, not ',' at column 1", 1},
};

TEST(ExtendedSyntax, ErrorsNameTheLineAndTheCause) {
    for (const auto& c : errorCases) {
        SCOPED_TRACE(c.lines.back());
        const Assembly assembly = extended(c.lines);
        ASSERT_FALSE(assembly.ok());
        EXPECT_EQ(assembly.error->message, c.message);
        EXPECT_EQ(assembly.error->lineNumber, c.lineNumber);
        EXPECT_EQ(assembly.errors.front().lineNumber, c.lineNumber);
    }
}

// The same sources in the standard syntax: refused as they always were.
TEST(ExtendedSyntax, IsOptIn) {
    EXPECT_EQ(assemble({"LOOP: DCR C"}).error->message, "Unexpected token type: 5 at line 1, column 5");
    EXPECT_EQ(assemble({"mov a, m"}).error->message, "Undefined symbol: a");
    EXPECT_EQ(assemble({"DB 5"}).error->message, "Unknown instruction: DB");
    // The standard syntax keeps its silent truncation: 300 is 44 (2CH).
    EXPECT_EQ(bytesOf(assemble({"MVI A, 300"})), (Bytes{0x3E, 0x2C}));
    EXPECT_EQ(assemble({"MVI A, 300"}).startAddress, 0);
}

TEST(ExtendedSyntax, SymbolsAndLinesAreKept) {
    const Assembly assembly =
        extended({"        org 10h", "count   equ 3", "start:  mvi c, count", "        hlt"});
    ASSERT_TRUE(assembly.ok());
    EXPECT_EQ(assembly.symbols, (std::map<std::string, std::uint16_t>{{"count", 3}, {"start", 0x10}}));
    EXPECT_EQ(assembly.lineAddresses(),
              (std::vector<std::optional<std::uint16_t>>{std::nullopt, std::nullopt, 0x10, 0x12}));
}

} // namespace
