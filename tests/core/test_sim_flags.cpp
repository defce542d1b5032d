// The flag rules: the flags byte layout and the ALU helpers of the processor core.
#include <gtest/gtest.h>

#include "sim/kestrin.h"
#include "tests/stream_capture.h"

namespace {

TEST(SimFlags, LayoutOfTheFlagsByte) {
    EXPECT_EQ(FLAG_S, 0x80);
    EXPECT_EQ(FLAG_Z, 0x20);
    EXPECT_EQ(FLAG_P, 0x08);
    EXPECT_EQ(FLAG_AC, 0x02);
    EXPECT_EQ(FLAG_CY, 0x01);
}

TEST(SimFlags, FreeHelpers) {
    EXPECT_TRUE(parityEven(0));
    EXPECT_TRUE(parityEven(0xFF));
    EXPECT_FALSE(parityEven(0x01));
    EXPECT_FALSE(parityEven(0x80));
    EXPECT_TRUE(parityEven16(0xFFFF));
    EXPECT_TRUE(parityEven16(0x0101));
    EXPECT_FALSE(parityEven16(0x0100));
    EXPECT_TRUE(halfCarry(0x0F, 0x01));
    EXPECT_TRUE(halfCarry(0x08, 0x08));
    EXPECT_FALSE(halfCarry(0x0F, 0x00));
    EXPECT_FALSE(halfCarry(0xF7, 0xF8)) << "only the low nibbles count";
}

using Helper = std::uint8_t (Cpu::*)(std::uint8_t);

struct AluCase {
    const char* name;
    Helper helper;
    std::uint8_t a, v, flagsBefore;
    std::uint8_t result, aAfter, flagsAfter;
};

TEST(SimFlags, EightBitHelpers) {
    const std::vector<AluCase> cases = {
        {"add8 0f+01: AC only", &Cpu::add8, 0x0F, 0x01, 0x00, 0x10, 0x10, 0x02},
        {"add8 ff+01: Z P AC CY", &Cpu::add8, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x2B},
        {"add8 keeps bits 6 4 2", &Cpu::add8, 0x01, 0x01, 0x54, 0x02, 0x02, 0x54},
        {"add8 rewrites every flag", &Cpu::add8, 0x01, 0x01, 0xAB, 0x02, 0x02, 0x00},
        {"adc8 uses the carry", &Cpu::adc8, 0x01, 0x01, 0x01, 0x03, 0x03, 0x08},
        {"adc8 ff with carry: a kept, CY, no AC", &Cpu::adc8, 0x3C, 0xFF, 0x01, 0x3C, 0x3C, 0x09},
        {"sub8 10-01: P and AC from the nibble borrow", &Cpu::sub8, 0x10, 0x01, 0x00, 0x0F, 0x0F, 0x0A},
        {"sub8 01-02: S P AC CY", &Cpu::sub8, 0x01, 0x02, 0x00, 0xFF, 0xFF, 0x8B},
        {"sbb8 uses the borrow", &Cpu::sbb8, 0x10, 0x01, 0x01, 0x0E, 0x0E, 0x02},
        {"sbb8 ff with borrow: v wraps to 0, a kept, no CY", &Cpu::sbb8, 0x3C, 0xFF, 0x01, 0x3C, 0x3C, 0x08},
        {"sbb8 without borrow is sub8", &Cpu::sbb8, 0x01, 0x02, 0x00, 0xFF, 0xFF, 0x8B},
        {"and8 08&00: Z P AC", &Cpu::and8, 0x08, 0x00, 0x01, 0x00, 0x00, 0x2A},
        {"and8 AC from bit 3 of v", &Cpu::and8, 0xF0, 0x0F, 0x00, 0x00, 0x00, 0x2A},
        {"and8 no bit 3: no AC", &Cpu::and8, 0xF7, 0xF7, 0x00, 0xF7, 0xF7, 0x80},
        {"or8 clears AC and CY", &Cpu::or8, 0xF0, 0x0F, 0x03, 0xFF, 0xFF, 0x88},
        {"xor8 equal values", &Cpu::xor8, 0x5A, 0x5A, 0x83, 0x00, 0x00, 0x28},
        {"cmp8 equal: Z P, a kept", &Cpu::cmp8, 0x42, 0x42, 0x01, 0x00, 0x42, 0x28},
        {"cmp8 01 with 02", &Cpu::cmp8, 0x01, 0x02, 0x00, 0xFF, 0x01, 0x8B},
        {"cmp8 keeps bits 6 4 2", &Cpu::cmp8, 0x05, 0x03, 0x54, 0x02, 0x05, 0x54},
    };
    for (const AluCase& c : cases) {
        StreamCapture capture;
        kestrin sim;
        sim.a = c.a;
        sim.flags = c.flagsBefore;
        EXPECT_EQ((sim.*c.helper)(c.v), c.result) << c.name;
        EXPECT_EQ(sim.a, c.aAfter) << c.name;
        EXPECT_EQ(sim.flags, c.flagsAfter) << c.name;
    }
}

TEST(SimFlags, EveryEightBitHelperKeepsTheUnusedBits) {
    for (Helper helper :
         {&Cpu::add8, &Cpu::adc8, &Cpu::sub8, &Cpu::sbb8, &Cpu::and8, &Cpu::or8, &Cpu::xor8, &Cpu::cmp8}) {
        StreamCapture capture;
        kestrin sim;
        sim.a = 0x3C;
        sim.flags = 0x54;
        (sim.*helper)(0xA5);
        EXPECT_EQ(sim.flags & 0x54, 0x54);
    }
}

struct DaaCase {
    std::uint8_t a, flagsBefore, aAfter, flagsAfter;
};

TEST(SimFlags, DecimalAdjust) {
    const std::vector<DaaCase> cases = {
        {0x9B, 0x00, 0x01, 0x03}, // both nibbles adjusted: AC and CY
        {0x7D, 0x00, 0x83, 0x82}, // 38 + 45: low nibble only
        {0x12, 0x02, 0x18, 0x0A}, // 09 + 09 = 12 with AC: add 6
        {0x45, 0x00, 0x45, 0x00}, // already decimal: nothing to do, AC and CY cleared
        {0x30, 0x01, 0x90, 0x89}, // carry in: add 60, carry stays
        {0xFA, 0x00, 0x00, 0x2A}, // the low step's carry out is dropped: 0, AC, Z and P, CY clear
        {0x00, 0x54, 0x00, 0x7C}, // zero: Z and P, bits 6 4 2 kept
    };
    for (const DaaCase& c : cases) {
        StreamCapture capture;
        kestrin sim;
        sim.a = c.a;
        sim.flags = c.flagsBefore;
        EXPECT_EQ(sim.daa(), c.aAfter) << std::hex << unsigned{c.a};
        EXPECT_EQ(sim.a, c.aAfter) << std::hex << unsigned{c.a};
        EXPECT_EQ(sim.flags, c.flagsAfter) << std::hex << unsigned{c.a};
    }
}

TEST(SimFlags, SixteenBitAddition) {
    StreamCapture capture;
    kestrin sim;
    sim.hl.set(0xFFFF);
    sim.flags = 0x00;
    sim.dad(0x0001);
    EXPECT_EQ(sim.hl.get(), 0);
    EXPECT_EQ(sim.flags, FLAG_CY) << "only CY changes, Z is not set";
    sim.flags = 0xFF;
    sim.dad(0x1234);
    EXPECT_EQ(sim.hl.get(), 0x1234);
    EXPECT_EQ(sim.flags, 0xFE);
}

TEST(SimFlags, UpdateSZPTouchesOnlyTheSelectedFlags) {
    StreamCapture capture;
    kestrin sim;
    sim.flags = FLAG_S | FLAG_AC | FLAG_CY;
    sim.updateSZP(0, 0xFE);
    EXPECT_EQ(sim.flags, FLAG_Z | FLAG_P | FLAG_AC | FLAG_CY);
    sim.updateSZP(0x80, FLAG_S);
    EXPECT_EQ(sim.flags, FLAG_S | FLAG_Z | FLAG_P | FLAG_AC | FLAG_CY) << "Z and P not selected";
    sim.flags = 0;
    sim.updateSZP16(0x8001, 0xFE);
    EXPECT_EQ(sim.flags, FLAG_S | FLAG_P);
    sim.updateSZP16(0x0100, 0xFE);
    EXPECT_EQ(sim.flags, 0) << "parity of all sixteen bits";
}

} // namespace
