// Why a flag is as it is: the debugger's sentences for the flag rules' edge cases, under this
// machine's rules and the Intel data sheet's, from one instruction run on the real engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/kestrin.h"

namespace {

constexpr CpuRules K = CpuRules::KESTRIN;
constexpr CpuRules I = CpuRules::INTEL_8085;
constexpr CpuRules I80 = CpuRules::INTEL_8080;
using F = kestrin::Flag;

struct Before {
    std::uint8_t a = 0, b = 0, c = 0, h = 0, l = 0;
    bool carry = false, auxCarry = false;
};

struct ExplainCase {
    CpuRules rules;
    std::vector<std::uint8_t> program; // at 0100; SP 3000 holds the word 0028 (POP PSW's)
    Before before;
    F flag;
    std::string expected;
};

// clang-format off
const std::vector<ExplainCase> CASES = {
    // A zero result, and parity even and odd.
    {K, {0xAF}, {.a = 0x5A}, F::Z, "Z set: the result 00 is zero"},                               // XRA A
    {I, {0xAF}, {.a = 0x5A}, F::Z, "Z set: the result 00 is zero"},
    {K, {0xAF}, {.a = 0x5A}, F::P, "P set: 00 has an even number of 1 bits"},
    {K, {0xB0}, {.a = 0x08, .b = 0x04}, F::P, "P set: 0C has an even number of 1 bits"},          // ORA B
    {I, {0xB0}, {.a = 0x08, .b = 0x05}, F::P, "P clear: 0D has an odd number of 1 bits"},
    {K, {0xB0}, {.a = 0x08, .b = 0x04}, F::Z, "Z clear: the result 0C is not zero"},
    // The logical group clears the carries (AC of AND aside).
    {K, {0xB0}, {.a = 0x08, .b = 0x04, .carry = true}, F::CY, "CY clear: ORA clears it"},
    {I, {0xA8}, {.a = 0x08, .b = 0x04, .auxCarry = true}, F::AC, "AC clear: XRA clears it"},    // XRA B
    {K, {0xA0}, {.a = 0x08, .b = 0x00, .carry = true}, F::CY, "CY clear: ANA clears it"},        // ANA B
    {K, {0xA0}, {.a = 0x08, .b = 0x00}, F::AC, "AC set: bit 3 of 08 or of 00 is 1"},
    {K, {0xA0}, {.a = 0x07, .b = 0xF0}, F::AC, "AC clear: bit 3 of 07 and of F0 is 0"},
    {I, {0xA0}, {.a = 0x07, .b = 0xF0}, F::AC, "AC set: the 8085 sets it after every AND"},
    {I80, {0xA0}, {.a = 0x07, .b = 0xF0}, F::AC, "AC clear: bit 3 of 07 and of F0 is 0"},
    // Sign, borrow and the subtraction's AC.
    {K, {0xB8}, {.a = 0x01, .b = 0x02}, F::S, "S set: bit 7 of the result FF is 1"},             // CMP B
    {K, {0xB8}, {.a = 0x01, .b = 0x02}, F::CY, "CY set: a borrow: 01 is less than 02"},
    {K, {0xB8}, {.a = 0x01, .b = 0x02}, F::AC, "AC set: a borrow into the low digit (1 - 2)"},
    {I, {0xB8}, {.a = 0x01, .b = 0x02}, F::AC,
     "AC clear: the low digit borrowed (1 - 2), so the 8085 carries nothing out of bit 3"},
    {I, {0x90}, {.a = 0x05, .b = 0x02}, F::AC,                                                     // SUB B
     "AC set: the low digit did not borrow (5 - 2), which the 8085 shows as a carry out of bit 3"},
    {K, {0x90}, {.a = 0x05, .b = 0x02}, F::CY, "CY clear: no borrow: 05 is not less than 02"},
    {K, {0x90}, {.a = 0x05, .b = 0x02}, F::S, "S clear: bit 7 of the result 03 is 0"},
    // SBB FF with the carry: this machine folds the borrow into the operand (00), the 8085 does not.
    {K, {0x98}, {.a = 0x10, .b = 0xFF, .carry = true}, F::CY, "CY clear: no borrow: 10 is not less than 00"},
    {I, {0x98}, {.a = 0x10, .b = 0xFF, .carry = true}, F::CY, "CY set: a borrow: 10 is less than FF + 1"},
    // Carries out of bit 7 and bit 3.
    {K, {0x80}, {.a = 0xFF, .b = 0x01}, F::CY, "CY set: a carry out of bit 7 (FF + 01 = 100)"},  // ADD B
    {K, {0x80}, {.a = 0xFF, .b = 0x01}, F::AC, "AC set: a carry out of bit 3 (low digits F + 1)"},
    {I, {0x80}, {.a = 0x0F, .b = 0x01}, F::AC, "AC set: a carry out of bit 3 (low digits F + 1)"},
    {I, {0x80}, {.a = 0x0F, .b = 0x01}, F::CY, "CY clear: no carry out of bit 7 (0F + 01 = 10)"},
    {K, {0x88}, {.a = 0x0F, .b = 0xFF, .carry = true}, F::AC,                                     // ADC B
     "AC clear: no carry out of bit 3 (low digits F + 0, the operand FF plus the carry)"},
    {I, {0x88}, {.a = 0x0F, .b = 0xFF, .carry = true}, F::AC, "AC set: a carry out of bit 3 (low digits F + F + 1)"},
    {K, {0x88}, {.a = 0x0F, .b = 0xFF, .carry = true}, F::CY, "CY set: a carry out of bit 7 (0F + FF + 1 = 10F)"},
    // INR and DCR keep CY; this machine's INR keeps everything and its DCR keeps AC.
    {K, {0x3C}, {.a = 0xFF}, F::CY, "CY kept: INR leaves the carry alone"},                       // INR A
    {K, {0x3C}, {.a = 0xFF}, F::Z, "Z kept: INR leaves the zero flag alone"},
    {I, {0x3C}, {.a = 0x0F, .carry = true}, F::CY, "CY kept: INR leaves the carry alone"},
    {I, {0x3C}, {.a = 0x0F}, F::AC, "AC set: a carry out of bit 3 (0F + 1 = 10)"},
    {I, {0x3C}, {.a = 0x0E}, F::AC, "AC clear: no carry out of bit 3 (0E + 1 = 0F)"},
    {K, {0x3D}, {.a = 0x01}, F::Z, "Z set: the result 00 is zero"},                               // DCR A
    {K, {0x3D}, {.a = 0x01, .auxCarry = true}, F::AC, "AC kept: DCR leaves the auxiliary carry alone"},
    {I, {0x3D}, {.a = 0x10}, F::AC,
     "AC clear: the low digit borrowed (10 - 1 = 0F), so the 8085 carries nothing out of bit 3"},
    {I, {0x3D}, {.a = 0x0E}, F::AC,
     "AC set: the low digit did not borrow (0E - 1 = 0D), which the 8085 shows as a carry out of bit 3"},
    // INX, MOV: no flag; this machine's DCX sets S, Z and P of the 16-bit result.
    {K, {0x03}, {}, F::S, "S kept: INX leaves the sign alone"},                                   // INX B
    {I, {0x03}, {}, F::S, "S kept: INX leaves the sign alone"},
    {K, {0x78}, {.carry = true}, F::CY, "CY kept: MOV leaves the carry alone"},                   // MOV A, B
    {I, {0x78}, {}, F::P, "P kept: MOV leaves the parity flag alone"},
    {K, {0x0B}, {}, F::S, "S set: bit 15 of the result FFFF is 1"},                               // DCX B
    {K, {0x0B}, {}, F::P, "P set: FFFF has an even number of 1 bits"},
    {K, {0x0B}, {}, F::Z, "Z clear: the result FFFF is not zero"},
    {K, {0x0B}, {}, F::CY, "CY kept: DCX leaves the carry alone"},
    {I, {0x0B}, {}, F::Z, "Z kept: DCX leaves the zero flag alone"},
    // DAA.
    {K, {0x27}, {.a = 0x9B}, F::AC, "AC set: DAA added 6 to the low digit of 9B (above 9, or AC was set)"},
    {K, {0x27}, {.a = 0x9B}, F::CY, "CY set: DAA added 60 to the high digit of 9B"},
    {K, {0x27}, {.a = 0x12}, F::CY, "CY clear: the high digit of 12 needed no adjustment"},
    {K, {0x27}, {.a = 0x12}, F::AC, "AC clear: the low digit of 12 needed no adjustment"},
    {I, {0x27}, {.a = 0x9B}, F::AC, "AC set: adding 6 to the low digit of 9B carried out of bit 3"},
    {I, {0x27}, {.a = 0x12, .auxCarry = true}, F::AC, "AC clear: DAA carried nothing out of bit 3 of 12"},
    {I, {0x27}, {.a = 0x9B}, F::CY, "CY set: DAA added 60 to the high digit of 9B"},
    // The rotations change the carry alone.
    {K, {0x07}, {.a = 0x80}, F::CY, "CY set: RLC moved bit 7 of 80, a 1, into the carry"},      // RLC
    {K, {0x07}, {.a = 0x80}, F::S, "S kept: RLC leaves the sign alone"},
    {I, {0x0F}, {.a = 0x02, .carry = true}, F::CY, "CY clear: RRC moved bit 0 of 02, a 0, into the carry"}, // RRC
    {K, {0x1F}, {.a = 0x01}, F::CY, "CY set: RAR moved bit 0 of 01, a 1, into the carry"},      // RAR
    {I, {0x17}, {.a = 0x80}, F::CY, "CY set: RAL moved bit 7 of 80, a 1, into the carry"},      // RAL
    // The carry instructions, DAD, POP PSW.
    {K, {0x37}, {}, F::CY, "CY set: STC sets the carry"},                                         // STC
    {K, {0x37}, {}, F::Z, "Z kept: STC leaves the zero flag alone"},
    {I, {0x3F}, {.carry = true}, F::CY, "CY clear: CMC complemented the carry, which was set"},   // CMC
    {K, {0x3F}, {}, F::CY, "CY set: CMC complemented the carry, which was clear"},
    {K, {0x09}, {.c = 0x01, .h = 0xFF, .l = 0xFF}, F::CY,                                          // DAD B
     "CY set: the 16-bit addition carried out of bit 15 (HL is now 0000)"},
    {K, {0x09}, {.c = 0x01, .h = 0xFF, .l = 0xFF}, F::Z, "Z kept: DAD leaves the zero flag alone"},
    {K, {0xF1}, {}, F::Z, "Z set: POP PSW loaded the flags byte 28 from the stack"},               // POP PSW
    {K, {0xF1}, {.carry = true}, F::CY, "CY clear: POP PSW loaded the flags byte 28 from the stack"},
    {I, {0xF1}, {}, F::P, "P clear: POP PSW loaded the flags byte 02 from the stack"},
};
// clang-format on

void prepare(kestrin& sim, const ExplainCase& test) {
    sim.setRules(test.rules);
    const FlagLayout& layout = sim.flagLayout();
    for (std::size_t i = 0; i < test.program.size(); ++i)
        sim.memory()[0x0100 + i] = test.program[i];
    sim.memory()[0x3000] = 0x28;
    sim.pc = 0x0100;
    sim.sp = 0x3000;
    sim.a = test.before.a;
    sim.b = test.before.b;
    sim.c = test.before.c;
    sim.h = test.before.h;
    sim.l = test.before.l;
    sim.flags = static_cast<std::uint8_t>(layout.alwaysOne | (test.before.carry ? layout.cy : 0) |
                                          (test.before.auxCarry ? layout.ac : 0));
}

class FlagExplanations : public ::testing::Test {
  protected:
    void SetUp() override { console::setNarrating(false); }
    void TearDown() override { console::setNarrating(true); }
};

TEST_F(FlagExplanations, EdgeCasesOfTheFlagRulesUnderEachSetOfRules) {
    for (const ExplainCase& test : CASES) {
        kestrin sim;
        prepare(sim, test);
        sim.executeNext();
        EXPECT_EQ(sim.explainFlag(test.flag), test.expected)
            << cpuRulesName(test.rules) << " opcode " << std::hex << unsigned{test.program[0]};
    }
}

// An explanation agrees with the flags byte: the word after the flag's name is its state.
TEST_F(FlagExplanations, EveryExplanationNamesTheFlagsStateOrSaysItWasKept) {
    const F ALL[] = {F::S, F::Z, F::AC, F::P, F::CY};
    const char* NAMES[] = {"S ", "Z ", "AC ", "P ", "CY "};
    for (const ExplainCase& test : CASES) {
        kestrin sim;
        prepare(sim, test);
        const std::uint8_t before = sim.flags;
        sim.executeNext();
        const FlagLayout& layout = sim.flagLayout();
        const std::uint8_t FlagLayout::*PLACED[] = {&FlagLayout::s, &FlagLayout::z, &FlagLayout::ac,
                                                    &FlagLayout::p, &FlagLayout::cy};
        for (int i = 0; i < 5; ++i) {
            const std::string text = sim.explainFlag(ALL[i]);
            const std::uint8_t bit = layout.*PLACED[i];
            const bool set = sim.flags & bit;
            const std::string state = text.substr(0, text.find(':'));
            if (state == std::string(NAMES[i]) + "kept")
                EXPECT_EQ(set, (before & bit) != 0) << text;
            else
                EXPECT_EQ(state, std::string(NAMES[i]) + (set ? "set" : "clear")) << text;
        }
    }
}

TEST_F(FlagExplanations, NothingBeforeTheFirstInstructionAndAfterReset) {
    kestrin sim;
    EXPECT_EQ(sim.explainFlag(F::Z), "");
    sim.memory()[0] = 0xAF; // XRA A
    sim.executeNext();
    EXPECT_EQ(sim.explainFlag(F::Z), "Z set: the result 00 is zero");
    sim.reset();
    EXPECT_EQ(sim.explainFlag(F::Z), "");
}

// Step Back brings back the explanation of the instruction before.
TEST_F(FlagExplanations, StepBackRestoresTheExplanationOfTheInstructionBefore) {
    kestrin sim;
    sim.setJournal(true);
    const std::uint8_t program[] = {0xAF, 0x3C}; // XRA A / INR A
    sim.memory()[0] = program[0];
    sim.memory()[1] = program[1];
    sim.executeNext();
    sim.executeNext();
    EXPECT_EQ(sim.explainFlag(F::Z), "Z kept: INR leaves the zero flag alone");
    ASSERT_TRUE(sim.stepBack());
    EXPECT_EQ(sim.explainFlag(F::Z), "Z set: the result 00 is zero");
    ASSERT_TRUE(sim.stepBack());
    EXPECT_EQ(sim.explainFlag(F::Z), "");
}

} // namespace
