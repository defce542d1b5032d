// The instruction reference and the rules' differences, read off the engine: its opcode grid, its
// timing table and its flag rules run under each set of rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "app/control/instruction_reference.h"
#include "asm/instruction_table.h"
#include "isa/opcode_grid.h"
#include "sim/flags.h"
#include "sim/rule_probe.h"

namespace {

const ReferenceRow& rowOf(const std::vector<ReferenceRow>& rows, const std::string& mnemonic) {
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const ReferenceRow& r) { return r.mnemonic == mnemonic; });
    if (row == rows.end()) throw std::runtime_error("no row for " + mnemonic);
    return *row;
}

// "40-75, 77-7F" as the set of values it names.
std::set<unsigned> opcodesOf(const std::string& runs) {
    std::set<unsigned> values;
    std::size_t at = 0;
    while (at < runs.size()) {
        const unsigned first = static_cast<unsigned>(std::stoul(runs.substr(at, 2), nullptr, 16));
        unsigned last = first;
        at += 2;
        if (at < runs.size() && runs[at] == '-') {
            last = static_cast<unsigned>(std::stoul(runs.substr(at + 1, 2), nullptr, 16));
            at += 3;
        }
        for (unsigned value = first; value <= last; ++value)
            values.insert(value);
        if (at < runs.size()) at += 2; // ", "
    }
    return values;
}

TEST(RuleProbe, FlagsChangedAreThoseTheFlagRulesRewriteUnderEachRules) {
    struct Case {
        std::uint8_t opcode;
        std::uint8_t kestrin, intel;
    };
    const Case cases[] = {
        {0x80, ALL_FLAGS, ALL_FLAGS},           // ADD B
        {0x04, 0, FLAGS_SZP | FLAG_AC},         // INR B
        {0x05, FLAGS_SZP, FLAGS_SZP | FLAG_AC}, // DCR B
        {0x03, 0, 0},                           // INX B
        {0x0B, FLAGS_SZP, 0},                   // DCX B
        {0x07, FLAG_CY, FLAG_CY},               // RLC
        {0x09, FLAG_CY, FLAG_CY},               // DAD B
        {0xF1, ALL_FLAGS, ALL_FLAGS},           // POP PSW
        {0xC1, 0, 0},                           // POP B
        {0x78, 0, 0},                           // MOV A, B
        {0x37, FLAG_CY, FLAG_CY},               // STC
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flagsChanged(c.opcode, CpuRules::KESTRIN), c.kestrin) << opcodeMnemonic(c.opcode);
        EXPECT_EQ(flagsChanged(c.opcode, CpuRules::INTEL_8085), c.intel) << opcodeMnemonic(c.opcode);
    }
    EXPECT_EQ(flagNames(ALL_FLAGS), "S Z AC P CY");
    EXPECT_EQ(flagNames(0), "none");
}

TEST(RuleProbe, RotationsThroughTheCarryFollowTheRules) {
    EXPECT_TRUE(rotatesThroughCarry(0x07, CpuRules::KESTRIN));  // RLC
    EXPECT_TRUE(rotatesThroughCarry(0x0F, CpuRules::KESTRIN));  // RRC
    EXPECT_FALSE(rotatesThroughCarry(0x17, CpuRules::KESTRIN)); // RAL
    EXPECT_FALSE(rotatesThroughCarry(0x1F, CpuRules::KESTRIN)); // RAR
    EXPECT_FALSE(rotatesThroughCarry(0x07, CpuRules::INTEL_8085));
    EXPECT_TRUE(rotatesThroughCarry(0x17, CpuRules::INTEL_8085));
}

TEST(RuleProbe, TheDifferencesLineNamesRotationsStepFlagsAndTheFlagsByte) {
    EXPECT_EQ(
        kestrinRulesDifferences(),
        "Kestrin's rules differ from the 8085 data sheet: RLC and RRC rotate through CY, RAL and RAR do not; "
        "INR changes no flag (data sheet: S Z AC P); DCR changes S Z P (data sheet: S Z AC P); "
        "DCX changes S Z P (data sheet: none); flags byte S 80, Z 20, AC 02, P 08, CY 01 "
        "(data sheet: S 80, Z 40, AC 10, P 04, CY 01)");
}

TEST(InstructionReference, EveryMnemonicHasOneRowReadOffTheTables) {
    const std::vector<ReferenceRow> rows = instructionReference(CpuRules::KESTRIN);
    EXPECT_EQ(rows.size(), instructionTable().size());
    std::set<std::string> seen;
    for (const ReferenceRow& row : rows) {
        EXPECT_TRUE(seen.insert(row.mnemonic).second) << row.mnemonic;
        ASSERT_NE(findInstruction(row.mnemonic), nullptr) << row.mnemonic;
        EXPECT_EQ(row.bytes, findInstruction(row.mnemonic)->size) << row.mnemonic;
        EXPECT_FALSE(row.description.empty()) << row.mnemonic;
        EXPECT_FALSE(row.opcodes.empty()) << row.mnemonic;
    }
    // The opcodes of each row are exactly the grid's cells of its mnemonic.
    for (const ReferenceRow& row : rows) {
        std::set<unsigned> expected;
        for (unsigned opcode = 0; opcode < 256; ++opcode) {
            const std::string_view cell = opcodeMnemonic(static_cast<std::uint8_t>(opcode));
            if (!cell.empty() && cell.substr(0, cell.find(' ')) == row.mnemonic) expected.insert(opcode);
        }
        EXPECT_EQ(opcodesOf(row.opcodes), expected) << row.mnemonic;
    }
}

TEST(InstructionReference, RowsAgreeWithTheGridTheTimingsAndTheRules) {
    const std::vector<ReferenceRow> kestrin = instructionReference(CpuRules::KESTRIN);
    const std::vector<ReferenceRow> intel = instructionReference(CpuRules::INTEL_8085);
    struct Case {
        const char* mnemonic;
        const char* opcodes;
        int bytes;
        const char* tStates;
        const char* kestrinFlags;
        const char* intelFlags;
    };
    const Case cases[] = {
        {"MOV", "40-75, 77-7F", 1, "4, with M 7", "none", "none"},
        {"MVI", "06, 0E, 16, 1E, 26, 2E, 36, 3E", 2, "7, with M 10", "none", "none"},
        {"INR", "04, 0C, 14, 1C, 24, 2C, 34, 3C", 1, "4, with M 10", "none", "S Z AC P"},
        {"DCX", "0B, 1B, 2B, 3B", 1, "6", "S Z P", "none"},
        {"JNZ", "C2", 3, "7, taken 10", "none", "none"},
        {"CNZ", "C4", 3, "9, taken 18", "none", "none"},
        {"RNZ", "C0", 1, "6, taken 12", "none", "none"},
        {"CALL", "CD", 3, "18", "none", "none"},
        {"ADD", "80-87", 1, "4, with M 7", "S Z AC P CY", "S Z AC P CY"},
        {"POP", "C1, D1, E1, F1", 1, "10", "S Z AC P CY (POP PSW only)", "S Z AC P CY (POP PSW only)"},
        {"RST", "C7, CF, D7, DF, E7, EF, F7, FF", 1, "12", "none", "none"},
        {"LDA", "3A", 3, "13", "none", "none"},
        {"XCHG", "EB", 1, "4", "none", "none"},
        {"HLT", "76", 1, "5", "none", "none"},
    };
    for (const Case& c : cases) {
        const ReferenceRow& row = rowOf(kestrin, c.mnemonic);
        EXPECT_EQ(row.opcodes, c.opcodes) << c.mnemonic;
        EXPECT_EQ(row.bytes, c.bytes) << c.mnemonic;
        EXPECT_EQ(row.tStates, c.tStates) << c.mnemonic;
        EXPECT_EQ(row.flags, c.kestrinFlags) << c.mnemonic;
        EXPECT_EQ(rowOf(intel, c.mnemonic).flags, c.intelFlags) << c.mnemonic;
    }
    EXPECT_NE(rowOf(kestrin, "RLC").description.find("through the carry"), std::string::npos);
    EXPECT_EQ(rowOf(intel, "RLC").description.find("through the carry"), std::string::npos);
    EXPECT_NE(rowOf(intel, "RAL").description.find("through the carry"), std::string::npos);
}

TEST(InstructionReference, TheMnemonicOfALineIsFoundAfterAnyLabel) {
    EXPECT_EQ(mnemonicOfLine("LOOP: dcr c ; count down"), "DCR");
    EXPECT_EQ(mnemonicOfLine("    mvi a, 5"), "MVI");
    EXPECT_EQ(mnemonicOfLine("; a comment"), "");
    EXPECT_EQ(mnemonicOfLine("START:"), "");
    EXPECT_EQ(mnemonicOfLine("FOO B"), "");
}

} // namespace
