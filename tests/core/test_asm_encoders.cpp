#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "asm/instruction_table.h"
#include "asm/operand_parsing.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One encoder call: operand texts in, either bytes or the exact refusal out.
struct EncoderCase {
    std::string mnemonic;
    std::vector<std::string> operands;
    Bytes bytes;
    std::string error;
};

std::string describe(const EncoderCase& c) {
    std::string text = c.mnemonic;
    for (const auto& operand : c.operands)
        text += " [" + operand + "]";
    return text;
}

// Every mnemonic at least once with a valid operand list, and every refusal of the operand
// conversions and the encoders.
const std::vector<EncoderCase> encoderCases = {
    // No-operand family
    {"NOP", {}, {0x00}, ""},
    {"HLT", {}, {0x76}, ""},
    {"DI", {}, {0xF3}, ""},
    {"EI", {}, {0xFB}, ""},
    {"PCHL", {}, {0xE9}, ""},
    {"SIM", {}, {0x30}, ""},
    {"SPHL", {}, {0xF9}, ""},
    {"STC", {}, {0x37}, ""},
    {"XCHG", {}, {0xEB}, ""},
    {"XTHL", {}, {0xE3}, ""},
    {"NOP", {"1"}, {}, "NOP instruction takes no operands."},
    {"XTHL", {"A", "B"}, {}, "XTHL instruction takes no operands."},
    // Implied family: operands are ignored
    {"RET", {"5"}, {0xC9}, ""},
    {"CMA", {}, {0x2F}, ""},
    {"CMC", {}, {0x3F}, ""},
    {"DAA", {}, {0x27}, ""},
    {"RAL", {}, {0x17}, ""},
    {"RAR", {}, {0x1F}, ""},
    {"RLC", {}, {0x07}, ""},
    {"RRC", {}, {0x0F}, ""},
    {"RIM", {"X", "Y"}, {0x20}, ""},
    {"RC", {}, {0xD8}, ""},
    {"RNC", {}, {0xD0}, ""},
    {"RZ", {}, {0xC8}, ""},
    {"RNZ", {}, {0xC0}, ""},
    {"RP", {}, {0xF0}, ""},
    {"RM", {}, {0xF8}, ""},
    {"RPE", {}, {0xE8}, ""},
    {"RPO", {}, {0xE0}, ""},
    // Register-table family
    {"ADD", {"B"}, {0x80}, ""},
    {"ADD", {"M"}, {0x86}, ""},
    {"ADC", {"A"}, {0x8F}, ""},
    {"ANA", {"C"}, {0xA1}, ""},
    {"ADD", {}, {}, "ADD requires one register operand"},
    {"ADC", {"A", "B"}, {}, "ADC requires one register operand"},
    {"ANA", {"a"}, {}, "Invalid register for ANA: a"},
    {"ADD", {"SP"}, {}, "Invalid register for ADD: SP"},
    // Register-chain family
    {"SUB", {"M"}, {0x96}, ""},
    {"SBB", {"L"}, {0x9D}, ""},
    {"XRA", {"A"}, {0xAF}, ""},
    {"ORA", {"D"}, {0xB2}, ""},
    {"CMP", {"B"}, {0xB8}, ""},
    {"CMP", {"A"}, {0xBF}, ""},
    {"INR", {"A"}, {0x3C}, ""},
    {"INR", {"B"}, {0x04}, ""},
    {"DCR", {"M"}, {0x35}, ""},
    {"SUB", {}, {}, "SUB instruction requires exactly one operand."},
    {"CMP", {"A", "B"}, {}, "CMP instruction requires exactly one operand."},
    {"CMP", {"EAX"}, {}, "Invalid operand for CMP instruction: EAX"},
    {"INR", {" B"}, {}, "Invalid operand for INR instruction:  B"},
    // Register-pair family
    {"DAD", {"SP"}, {0x39}, ""},
    {"INX", {"H"}, {0x23}, ""},
    {"DCX", {"D"}, {0x1B}, ""},
    {"PUSH", {"PSW"}, {0xF5}, ""},
    {"POP", {"B"}, {0xC1}, ""},
    {"LDAX", {"D"}, {0x1A}, ""},
    {"STAX", {"B"}, {0x02}, ""},
    {"STAX", {"D"}, {0x12}, ""},
    {"PUSH", {"SP"}, {}, "Invalid register pair for PUSH instruction: SP"},
    {"DAD", {"PSW"}, {}, "Invalid register pair for DAD instruction: PSW"},
    {"LDAX", {"H"}, {}, "Invalid register pair for LDAX instruction: H"},
    {"INX", {"BC"}, {}, "Invalid register pair for INX instruction: BC"},
    {"POP", {}, {}, "POP instruction requires exactly one operand."},
    {"STAX", {"H"}, {}, "Invalid operand for STAX instruction. Use 'B' or 'D'."},
    {"STAX", {"B", "D"}, {}, "STAX instruction takes one operands."},
    {"STAX", {}, {}, "STAX instruction takes one operands."},
    // Immediate family, with the refusals of the suffix syntax
    {"ADI", {"300"}, {0xC6, 0x2C}, ""},
    {"ACI", {"10"}, {0xCE, 0x0A}, ""},
    {"ANI", {"15H"}, {0xE6, 0x15}, ""},
    {"ORI", {"10h"}, {0xF6, 0x10}, ""},
    {"SBI", {"0x1FH"}, {0xDE, 0x1F}, ""},
    {"SUI", {"255"}, {0xD6, 0xFF}, ""},
    {"XRI", {"1FHH"}, {0xEE, 0x1F}, ""},
    {"ACI", {}, {}, "ACI requires one operand"},
    {"ADI", {"1", "2"}, {}, "ADI requires one immediate operand"},
    {"ANI", {}, {}, "ANI requires one immediate operand"},
    {"ORI", {}, {}, "ORI instruction requires exactly one operand."},
    {"SBI", {}, {}, "SBI instruction requires exactly one operand."},
    {"SUI", {}, {}, "SUI instruction requires exactly one operand."},
    {"XRI", {}, {}, "XRI instruction requires exactly one operand."},
    {"ADI", {"H"}, {}, "Invalid hex string: "},
    {"ADI", {"FF"}, {}, "Invalid decimal string: FF"},
    {"ADI", {"0x1F"}, {}, "Invalid decimal string: 0x1F"},
    {"ADI", {"1GH"}, {}, "Invalid hex string: 1G"},
    {"ADI", {"0xH"}, {}, "Invalid hex string: 0x"},
    {"ADI", {""}, {}, "Empty input"},
    {"ADI", {" 5"}, {}, "Invalid decimal string:  5"},
    {"ADI", {"-1"}, {}, "Invalid decimal string: -1"},
    {"ADI", {"99999999999"}, {}, "stoul argument out of range"},
    {"ADI", {"1FFFFFFFFH"}, {}, "stoul argument out of range"},
    // CPI: automatic base, further operands ignored
    {"CPI", {"-1"}, {0xFE, 0xFF}, ""},
    {"CPI", {"300", "7"}, {0xFE, 0x2C}, ""},
    {"CPI", {"0x10"}, {0xFE, 0x10}, ""},
    {"CPI", {"010"}, {0xFE, 0x08}, ""},
    {"CPI", {}, {}, "CPI requires one operand."},
    {"CPI", {"abc"}, {}, "invalid stoi argument"},
    {"CPI", {"2147483648"}, {}, "stoi argument out of range"},
    // Address family
    {"JMP", {"8192"}, {0xC3, 0x00, 0x20}, ""},
    {"JNZ", {"2000H"}, {0xC2, 0x00, 0x20}, ""},
    {"JZ", {"65535"}, {0xCA, 0xFF, 0xFF}, ""},
    {"JNC", {"65536"}, {0xD2, 0x00, 0x00}, ""},
    {"JC", {"12345H"}, {0xDA, 0x45, 0x23}, ""},
    {"JPO", {"1"}, {0xE2, 0x01, 0x00}, ""},
    {"JPE", {"1"}, {0xEA, 0x01, 0x00}, ""},
    {"JP", {"1"}, {0xF2, 0x01, 0x00}, ""},
    {"JM", {"1"}, {0xFA, 0x01, 0x00}, ""},
    {"CALL", {"261"}, {0xCD, 0x05, 0x01}, ""},
    {"CZ", {"100"}, {0xCC, 0x64, 0x00}, ""},
    {"CNZ", {"1"}, {0xC4, 0x01, 0x00}, ""},
    {"CNC", {"1"}, {0xD4, 0x01, 0x00}, ""},
    {"CC", {"1"}, {0xDC, 0x01, 0x00}, ""},
    {"CPO", {"1"}, {0xE4, 0x01, 0x00}, ""},
    {"CPE", {"1"}, {0xEC, 0x01, 0x00}, ""},
    {"CP", {"1"}, {0xF4, 0x01, 0x00}, ""},
    {"CM", {"1"}, {0xFC, 0x01, 0x00}, ""},
    {"LDA", {"8192"}, {0x3A, 0x00, 0x20}, ""},
    {"STA", {"8193"}, {0x32, 0x01, 0x20}, ""},
    {"LHLD", {"256"}, {0x2A, 0x00, 0x01}, ""},
    {"SHLD", {"258"}, {0x22, 0x02, 0x01}, ""},
    {"CALL", {}, {}, "CALL requires one 16-bit address operand"},
    {"JMP", {}, {}, "JMP instruction requires exactly one operand."},
    {"LDA", {"1", "2"}, {}, "LDA instruction requires exactly one operand."},
    {"CZ", {}, {}, "CZ instruction requires exactly one operand."},
    {"CM", {"1", "2"}, {}, "CM instruction requires exactly one operand."},
    {"JMP", {"B"}, {}, "Invalid decimal string: B"},
    {"JMP", {"[5]"}, {}, "Invalid decimal string: [5]"},
    // Two-operand family
    {"MOV", {"A", "B"}, {0x78}, ""},
    {"MOV", {"M", "A"}, {0x77}, ""},
    {"MOV", {"B", "M"}, {0x46}, ""},
    {"MOV", {"M", "M"}, {0x76}, ""},
    {"MOV", {"A"}, {}, "Invalid operands for MOV"},
    {"MOV", {"A", "SP"}, {}, "Invalid operands for MOV"},
    {"MOV", {"A", "B", "C"}, {}, "Invalid operands for MOV"},
    {"MVI", {"A", "300"}, {0x3E, 0x2C}, ""},
    {"MVI", {"M", "0"}, {0x36, 0x00}, ""},
    {"MVI", {"X", "5"}, {}, "Invalid register in MVI: X"},
    {"MVI", {"A", "FF"}, {}, "Invalid decimal string: FF"},
    {"MVI", {"A"}, {}, "MVI requires 2 operands"},
    {"LXI", {"SP", "65535"}, {0x31, 0xFF, 0xFF}, ""},
    {"LXI", {"B", "4660"}, {0x01, 0x34, 0x12}, ""},
    {"LXI", {"D", "1"}, {0x11, 0x01, 0x00}, ""},
    {"LXI", {"H", "1"}, {0x21, 0x01, 0x00}, ""},
    {"LXI", {"B"}, {}, "LXI instruction requires two operands."},
    {"LXI", {"X", "FF"}, {}, "Invalid decimal string: FF"},
    {"LXI", {"PSW", "1"}, {}, "Invalid register pair for LXI instruction: PSW"},
    // Port and restart family
    {"IN", {"255"}, {0xDB, 0xFF}, ""},
    {"IN", {"0x10"}, {0xDB, 0x10}, ""},
    {"IN", {"256"}, {}, "Port number out of range for IN instruction: 256"},
    {"IN", {"-1"}, {}, "Port number out of range for IN instruction: -1"},
    {"IN", {"X"}, {}, "Invalid port number for IN instruction: X"},
    {"IN", {"99999999999"}, {}, "Invalid port number for IN instruction: 99999999999"},
    {"IN", {}, {}, "IN instruction requires exactly one operand."},
    {"OUT", {"255"}, {0xD3, 0xFF}, ""},
    {"OUT", {"10H"}, {0xD3, 0x10}, ""},
    {"OUT", {"256"}, {}, "Port number out of range for OUT instruction: 256"},
    {"OUT", {"100H"}, {}, "Port number out of range for OUT instruction: 100H"},
    {"OUT", {"0x10"}, {}, "Invalid port number for OUT instruction: 0x10"},
    {"OUT", {"1", "2"}, {}, "OUT instruction requires exactly one operand."},
    {"RST", {"0"}, {0xC7}, ""},
    {"RST", {"7"}, {0xFF}, ""},
    {"RST", {"3", "9"}, {0xDF}, ""},
    {"RST", {"8"}, {}, "RST operand must be between 0 and 7."},
    {"RST", {"-1"}, {}, "RST operand must be between 0 and 7."},
    {"RST", {"X"}, {}, "invalid stoi argument"},
    {"RST", {}, {}, "RST requires one operand (a restart number from 0 to 7)."},
};

TEST(InstructionTable, EncodersGiveTheirBytesOrTheirExactRefusal) {
    for (const auto& c : encoderCases) {
        SCOPED_TRACE(describe(c));
        const InstructionInfo* info = findInstruction(c.mnemonic);
        ASSERT_NE(info, nullptr);
        if (c.error.empty()) {
            const Bytes bytes = info->encoder(c.operands);
            EXPECT_EQ(bytes, c.bytes);
            EXPECT_EQ(bytes.size(), info->size) << "the assembler relies on size == bytes returned";
        } else {
            try {
                info->encoder(c.operands);
                ADD_FAILURE() << "expected the refusal: " << c.error;
            } catch (const std::exception& error) {
                EXPECT_EQ(std::string(error.what()), c.error);
            }
        }
    }
}

TEST(InstructionTable, HoldsTheEightyMnemonicsEachCoveredByAValidEncoding) {
    const auto& table = instructionTable();
    EXPECT_EQ(table.size(), 80u);
    std::set<std::string> encoded;
    std::map<int, int> sizes;
    for (const auto& c : encoderCases)
        if (c.error.empty()) encoded.insert(c.mnemonic);
    for (const auto& [mnemonic, info] : table) {
        EXPECT_EQ(info.name, mnemonic);
        EXPECT_TRUE(encoded.count(mnemonic)) << mnemonic << " has no valid encoding above";
        ++sizes[info.size];
    }
    EXPECT_EQ(sizes[1], 46);
    EXPECT_EQ(sizes[2], 11);
    EXPECT_EQ(sizes[3], 23);
}

TEST(InstructionTable, LooksUpExactUpperCaseKeysOnly) {
    EXPECT_NE(findInstruction("MOV"), nullptr);
    for (const char* missing : {"mov", "Mov", "JMPX", "", "MOV ", "ORG", "DB"})
        EXPECT_EQ(findInstruction(missing), nullptr) << missing;
}

TEST(OperandParsing, NumbersInBothSyntaxes) {
    EXPECT_EQ(parseByte("10"), 10);
    EXPECT_EQ(parseByte("10H"), 16);
    EXPECT_EQ(parseByte("10h"), 16);
    EXPECT_EQ(parseByte("0x1FH"), 31);
    EXPECT_EQ(parseByte("256"), 0);
    EXPECT_EQ(parseByte("300"), 44);
    EXPECT_EQ(parseNumber("300"), 300u);
    EXPECT_EQ(parseNumber("1FFH"), 511u);
    EXPECT_EQ(parseNumber("4294967295"), 4294967295u);
    EXPECT_EQ(parseWord("8192"), 8192);
    EXPECT_EQ(parseWord("2000H"), 8192);
    EXPECT_EQ(parseWord("65536"), 0);
    EXPECT_EQ(parseWord("12345H"), 0x2345);
    EXPECT_EQ(parseDecimal("007"), 7u);
    EXPECT_EQ(parseHex("0XffH"), 255u);
    EXPECT_EQ(parseAutoBase("0x10"), 16);
    EXPECT_EQ(parseAutoBase("010"), 8);
    EXPECT_EQ(parseAutoBase("-1"), -1);
    EXPECT_EQ(parseAutoBase("  +12"), 12);
    EXPECT_EQ(parseAutoBase("7abc"), 7);
    EXPECT_EQ(parseAutoBase("3H"), 3);
    EXPECT_EQ(parseAutoBase("0FFH"), 0);
    EXPECT_EQ(parseAutoBase("-2147483648"), -2147483648LL);
    EXPECT_THROW(parseAutoBase("-2147483649"), std::out_of_range);
    EXPECT_THROW(parseAutoBase("99999999999999999999999"), std::out_of_range);
    EXPECT_THROW(parseAutoBase("-"), std::invalid_argument);
    EXPECT_THROW(parseDecimal("4294967296"), std::out_of_range);
}

TEST(OperandParsing, RegisterNamesMatchExactly) {
    EXPECT_EQ(registerCode("A"), 7);
    EXPECT_EQ(registerCode("M"), 6);
    EXPECT_EQ(registerCode("B"), 0);
    for (const char* notARegister : {"a", " B", "BC", "", "SP"})
        EXPECT_FALSE(registerCode(notARegister).has_value()) << notARegister;
}

} // namespace
