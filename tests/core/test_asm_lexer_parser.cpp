#include <gtest/gtest.h>

#include <stdexcept>

#include "asm/lexer.h"
#include "asm/parser.h"

namespace {

using T = TokenType;

struct Expected {
    TokenType type;
    std::string text;
    std::uint64_t line;
    std::uint64_t column;
};

struct LexerCase {
    std::string source;
    std::vector<Expected> tokens;
};

std::string kindName(TokenType type) {
    return std::to_string(static_cast<int>(type));
}

const std::vector<LexerCase> lexerCases = {
    {"", {{T::END_OF_INPUT, "", 1, 1}}},
    {"   ", {{T::END_OF_INPUT, "", 1, 4}, {T::END_OF_INPUT, "", 1, 4}}},
    {"MOV A,B",
     {{T::IDENTIFIER, "MOV", 1, 1},
      {T::REGISTER, "A", 1, 5},
      {T::COMMA, ",", 1, 6},
      {T::REGISTER, "B", 1, 7},
      {T::END_OF_INPUT, "", 1, 8}}},
    {"LOOP:", {{T::IDENTIFIER, "LOOP", 1, 1}, {T::COLON, ":", 1, 5}, {T::END_OF_INPUT, "", 1, 6}}},
    {"mvi a, 5",
     {{T::IDENTIFIER, "mvi", 1, 1},
      {T::IDENTIFIER, "a", 1, 5},
      {T::COMMA, ",", 1, 6},
      {T::NUMBER, "5", 1, 8},
      {T::END_OF_INPUT, "", 1, 9}}},
    {"MVI A, 1FH",
     {{T::IDENTIFIER, "MVI", 1, 1},
      {T::REGISTER, "A", 1, 5},
      {T::COMMA, ",", 1, 6},
      {T::NUMBER, "1FH", 1, 8},
      {T::END_OF_INPUT, "", 1, 11}}},
    // Without the H the letters are no digits; F happens to be in the register-name table.
    {"MVI A, 1F",
     {{T::IDENTIFIER, "MVI", 1, 1},
      {T::REGISTER, "A", 1, 5},
      {T::COMMA, ",", 1, 6},
      {T::NUMBER, "1", 1, 8},
      {T::REGISTER, "F", 1, 9},
      {T::END_OF_INPUT, "", 1, 10}}},
    {"MVI A, 1G",
     {{T::IDENTIFIER, "MVI", 1, 1},
      {T::REGISTER, "A", 1, 5},
      {T::COMMA, ",", 1, 6},
      {T::NUMBER, "1", 1, 8},
      {T::IDENTIFIER, "G", 1, 9},
      {T::END_OF_INPUT, "", 1, 10}}},
    {"MOV\tA", {{T::IDENTIFIER, "MOV", 1, 1}, {T::REGISTER, "A", 1, 5}, {T::END_OF_INPUT, "", 1, 6}}},
    // After ";" the rest counts as the next line.
    {"MVI A, 5 ; load",
     {{T::IDENTIFIER, "MVI", 1, 1},
      {T::REGISTER, "A", 1, 5},
      {T::COMMA, ",", 1, 6},
      {T::NUMBER, "5", 1, 8},
      {T::COMMENT, "", 1, 10},
      {T::IDENTIFIER, "load", 2, 2},
      {T::END_OF_INPUT, "", 2, 6}}},
    // An unknown character after ";" is part of the comment and is dropped.
    {"NOP ;\xC2\xA0",
     {{T::IDENTIFIER, "NOP", 1, 1},
      {T::COMMENT, "", 1, 5},
      {T::END_OF_INPUT, "", 2, 1},
      {T::END_OF_INPUT, "", 2, 2},
      {T::END_OF_INPUT, "", 2, 3}}},
    {"A\nB", {{T::REGISTER, "A", 1, 1}, {T::REGISTER, "B", 2, 1}, {T::END_OF_INPUT, "", 2, 2}}},
    // Numbers keep everything consumed for them.
    {"0FFH 0x1F 1.5 17Q 101B 0x",
     {{T::NUMBER, "0FFH", 1, 1},
      {T::NUMBER, "0x1F", 1, 6},
      {T::NUMBER, "1.5", 1, 11},
      {T::NUMBER, "17Q", 1, 15},
      {T::NUMBER, "101B", 1, 19},
      {T::NUMBER, "0x", 1, 24},
      {T::END_OF_INPUT, "", 1, 26}}},
    // Words: a minus sign, points and underscores inside; registers by exact name only.
    {"-5 LOOP-1 X.Y EAX R15 BC HL sp",
     {{T::IDENTIFIER, "-5", 1, 1},
      {T::IDENTIFIER, "LOOP-1", 1, 4},
      {T::IDENTIFIER, "X.Y", 1, 11},
      {T::REGISTER, "EAX", 1, 15},
      {T::REGISTER, "R15", 1, 19},
      {T::IDENTIFIER, "BC", 1, 23},
      {T::IDENTIFIER, "HL", 1, 26},
      {T::IDENTIFIER, "sp", 1, 29},
      {T::END_OF_INPUT, "", 1, 31}}},
    {"[A+5]",
     {{T::LBRACKET, "[", 1, 1},
      {T::REGISTER, "A", 1, 2},
      {T::PLUS, "+", 1, 3},
      {T::NUMBER, "5", 1, 4},
      {T::RBRACKET, "]", 1, 5},
      {T::END_OF_INPUT, "", 1, 6}}},
    // Strings resolve \" \\ \n \t; any other escape keeps its backslash; no closing quote is fine.
    {"\"a\\\"b\\tc\\qd\" \"open",
     {{T::STRING, "a\"b\tc\\qd", 1, 1}, {T::STRING, "open", 1, 14}, {T::END_OF_INPUT, "", 1, 19}}},
    // A backslash as the very last character keeps itself; nothing is read past the end.
    {"\"ab\\", {{T::STRING, "ab\\", 1, 1}, {T::END_OF_INPUT, "", 1, 5}}},
};

TEST(Lexer, KindsTextsLinesAndColumns) {
    for (const auto& c : lexerCases) {
        SCOPED_TRACE(c.source);
        const auto tokens = Lexer(c.source).tokenize();
        ASSERT_EQ(tokens.size(), c.tokens.size());
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(kindName(tokens[i].type), kindName(c.tokens[i].type));
            EXPECT_EQ(tokens[i].text, c.tokens[i].text);
            EXPECT_EQ(tokens[i].line, c.tokens[i].line);
            EXPECT_EQ(tokens[i].column, c.tokens[i].column);
        }
    }
}

TEST(Lexer, KindNumbersAreFixed) {
    EXPECT_EQ(static_cast<int>(T::IDENTIFIER), 0);
    EXPECT_EQ(static_cast<int>(T::COLON), 5);
    EXPECT_EQ(static_cast<int>(T::RBRACKET), 7);
    EXPECT_EQ(static_cast<int>(T::END_OF_INPUT), 12);
    EXPECT_EQ(registerNames.size(), 36u);
}

std::vector<NodePtr> parseLine(const std::string& line) {
    const auto tokens = Lexer(line).tokenize();
    return Parser(tokens).parse();
}

// A compact picture of a parse: "MNEMONIC R:A N:5 I:LOOP S:text [N:5 R:SP +R:B *4]".
std::string describe(const ASTNode* node) {
    if (!node) return "-";
    if (const auto* r = dynamic_cast<const Register*>(node)) return "R:" + r->name;
    if (const auto* n = dynamic_cast<const NumberLiteral*>(node)) return "N:" + std::to_string(n->value);
    if (const auto* i = dynamic_cast<const Identifier*>(node)) return "I:" + i->name;
    if (const auto* s = dynamic_cast<const StringLiteral*>(node)) return "S:" + s->value;
    if (const auto* m = dynamic_cast<const MemoryAddress*>(node))
        return "[" + describe(m->displacement.get()) + " " + describe(m->base.get()) + " +" +
               describe(m->index.get()) + " *" + std::to_string(m->scale) + "]";
    const auto& instruction = dynamic_cast<const InstructionAST&>(*node);
    std::string text = instruction.mnemonic;
    for (const auto& operand : instruction.operands)
        text += " " + describe(operand.get());
    return text;
}

std::string describe(const std::vector<NodePtr>& nodes) {
    std::string text;
    for (const auto& node : nodes)
        text += (text.empty() ? "" : " | ") + describe(node.get());
    return text;
}

TEST(Parser, BuildsInstructionNodes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"5", ""},
        {"A", ""},
        {"MVI A, 5", "MVI R:A N:5"},
        {"JMP LOOP", "JMP I:LOOP"},
        {"mov a,b", "mov I:a I:b"},
        {", MOV A,B", "MOV R:A R:B"},
        {"MOV A B", "MOV R:A R:B"},
        {"MOV A,,B,", "MOV R:A R:B"},
        {"MVI A, \"hi\"", "MVI R:A S:hi"},
        {"X 0x1F 1FH 0FFH 2000H 20 007", "X N:31 N:31 N:255 N:8192 N:20 N:7"},
        {"X 1.5 101B 00001111B 17Q 17O 0x", "X N:1 N:5 N:15 N:15 N:15 N:0"},
        {"X 4294967295 0FFFFFFFFH 0xFFFFFFFF", "X N:4294967295 N:4294967295 N:4294967295"},
        {"X 1.5H 2.H", "X N:1 N:2"},
        {"LDA [5]", "LDA [N:5 - +- *1]"},
        {"MOV [5 SP]", "MOV [N:5 R:SP +- *1]"},
        {"MOV [+B]", "MOV [- - +R:B *1]"},
        {"MOV [A+B+4]", "MOV [- R:A +R:B *4]"},
        {"MOV [A+B+]", "MOV [- R:A +R:B *1]"},
        {"MOV [A+[B]]", "MOV [- R:A +[- R:B +- *1] *1]"},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(describe(parseLine(line)), expected) << line;
}

// Brackets nest only as the index of another bracket: [+[+[+...5]]]
std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "[+";
    return text + "5" + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(Parser, ReportsErrorsWithTheirPositions) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"LOOP: MOV A,B", "Unexpected token type: 5 at line 1, column 5"},
        {"MOV A,B]", "Unexpected token type: 7 at line 1, column 8"},
        {"MOV [A+]", "Unexpected token type: 7 at line 1, column 8"},
        {"MOV [A+,B]", "Unexpected token type: 4 at line 1, column 8"},
        {"MOV [A+", "Unexpected token type: 12 at line 1, column 8"},
        {"LOOP :", "Unexpected token type: 5 at line 1, column 6"},
        {"MOV [A+B", "Expected ']' at line 1, column 9"},
        {"MOV [SP 5]", "Expected ']' at line 1, column 9"},
        // Suffix letters select a radix; a digit outside it names the literal and its place.
        {"MVI A, 102B", "Invalid binary number: 102B at line 1, column 8"},
        {"MVI A, 19Q", "Invalid octal number: 19Q at line 1, column 8"},
        {"MVI A, 8.5o", "Invalid octal number: 8.5o at line 1, column 8"},
        {"LDA " + nested(40), "Brackets nested deeper than 32 levels at line 1, column 69"},
        // A byte no rule takes is named, not dropped with the rest of the line.
        {"MVI A, #5", "Unexpected character 0x23 at line 1, column 8"},
        {"_START", "Unexpected character 0x5F at line 1, column 1"},
        {"\xC2\xA0MVI A, 5", "Unexpected character 0xC2 at line 1, column 1"},
        {"JMP $", "Unexpected character 0x24 at line 1, column 5"},
        {"MVI A, 'A'", "Unexpected character 0x27 at line 1, column 8"},
        {std::string("NOP\0", 4), "Unexpected character 0x00 at line 1, column 4"},
        // A number too large is one error at every length.
        {"MVI A, 4294967296", "Number too large: 4294967296 at line 1, column 8"},
        {"MVI A, 99999999999", "Number too large: 99999999999 at line 1, column 8"},
        {"MVI A, 99999999999999999999", "Number too large: 99999999999999999999 at line 1, column 8"},
        {"MVI A, 100000000H", "Number too large: 100000000H at line 1, column 8"},
        {"MVI A, 0x8000000000000000", "Number too large: 0x8000000000000000 at line 1, column 8"},
    };
    for (const auto& [line, message] : cases) {
        try {
            parseLine(line);
            ADD_FAILURE() << line << " parsed without error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), message) << line;
        }
    }
}

TEST(Parser, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    EXPECT_NO_THROW(parseLine("LDA " + nested(Parser::MAX_BRACKET_DEPTH)));
    EXPECT_THROW(parseLine("LDA " + nested(20000)), std::runtime_error);
}

} // namespace
