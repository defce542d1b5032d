// The 8259A interrupt controller against its data sheet (ICW1-ICW2/ICW4, OCW1-OCW3, IRR, ISR and
// IMR, fully nested priority, EOI, edge and level), and the 8085's INTR and INTA with it and
// without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "io/chips/intel8259.h"
#include "log/console_log.h"
#include "sim/kestrin.h"
#include "tests/core/quiet_machine.h"

namespace {

constexpr std::uint8_t A0_0 = 0x20, A0_1 = 0x21;

// An OUT, an IR line set, an INTA whose CALL must go to `value` (0: none answered, INT low), or an
// IN with the byte it must read.
struct Step {
    enum Kind { OUT, LINE_HIGH, LINE_LOW, INTA, IN, INT } kind;
    unsigned port; // the IR level for LINE_*
    unsigned value;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// Single, vectors four bytes apart from 2000H, edge-triggered; or the same level-triggered.
const std::vector<Step> EDGE_AT_2000 = {{Step::OUT, A0_0, 0x16}, {Step::OUT, A0_1, 0x20}};
const std::vector<Step> LEVEL_AT_2000 = {{Step::OUT, A0_0, 0x1E}, {Step::OUT, A0_1, 0x20}};

std::vector<Step> after(const std::vector<Step>& start, std::vector<Step> more) {
    std::vector<Step> all = start;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

TEST(Chip8259, RegistersPriorityAndEndOfInterrupt) {
    const Case CASES[] = {
        {"vectors 4 apart: IR3 at 200CH",
         after(EDGE_AT_2000, {{Step::LINE_HIGH, 3, 0}, {Step::INTA, 0, 0x200C}})},
        {"vectors 8 apart: IR3 at 2018H",
         {{Step::OUT, A0_0, 0x12},
          {Step::OUT, A0_1, 0x20},
          {Step::LINE_HIGH, 3, 0},
          {Step::INTA, 0, 0x2018}}},
        {"A7-A5 from ICW1: IR2 at 20E8H",
         {{Step::OUT, A0_0, 0xF6},
          {Step::OUT, A0_1, 0x20},
          {Step::LINE_HIGH, 2, 0},
          {Step::INTA, 0, 0x20E8}}},
        {"ICW4 follows when IC4 is set",
         {{Step::OUT, A0_0, 0x17},
          {Step::OUT, A0_1, 0x30},
          {Step::OUT, A0_1, 0x00},
          {Step::OUT, A0_1, 0xFE},
          {Step::IN, A0_1, 0xFE},
          {Step::LINE_HIGH, 0, 0},
          {Step::INTA, 0, 0x3000}}},
        {"fully nested: a higher level interrupts, a lower one waits for the EOIs",
         after(EDGE_AT_2000, {{Step::LINE_HIGH, 3, 0}, {Step::INTA, 0, 0x200C}, {Step::OUT, A0_0, 0x0B},
                              {Step::IN, A0_0, 0x08},  {Step::LINE_HIGH, 1, 0}, {Step::INT, 0, 1},
                              {Step::INTA, 0, 0x2004}, {Step::IN, A0_0, 0x0A},  {Step::LINE_HIGH, 5, 0},
                              {Step::INT, 0, 0},       {Step::OUT, A0_0, 0x0A}, {Step::IN, A0_0, 0x20},
                              {Step::OUT, A0_0, 0x20}, {Step::OUT, A0_0, 0x0B}, {Step::IN, A0_0, 0x08},
                              {Step::INT, 0, 0},       {Step::OUT, A0_0, 0x63}, {Step::IN, A0_0, 0x00},
                              {Step::INT, 0, 1},       {Step::INTA, 0, 0x2014}})},
        {"OCW1 masks a level; IMR reads back", after(EDGE_AT_2000, {{Step::OUT, A0_1, 0x20},
                                                                    {Step::IN, A0_1, 0x20},
                                                                    {Step::LINE_HIGH, 5, 0},
                                                                    {Step::INT, 0, 0},
                                                                    {Step::OUT, A0_1, 0x00},
                                                                    {Step::INT, 0, 1}})},
        {"edge: a line that stays high asks once", after(EDGE_AT_2000, {{Step::LINE_HIGH, 2, 0},
                                                                        {Step::INTA, 0, 0x2008},
                                                                        {Step::OUT, A0_0, 0x20},
                                                                        {Step::INT, 0, 0},
                                                                        {Step::LINE_LOW, 2, 0},
                                                                        {Step::LINE_HIGH, 2, 0},
                                                                        {Step::INT, 0, 1}})},
        {"level: a line that stays high asks again after the EOI",
         after(LEVEL_AT_2000, {{Step::LINE_HIGH, 2, 0},
                               {Step::INTA, 0, 0x2008},
                               {Step::INT, 0, 0},
                               {Step::OUT, A0_0, 0x20},
                               {Step::INT, 0, 1},
                               {Step::LINE_LOW, 2, 0},
                               {Step::INT, 0, 0}})},
        {"set priority: IR4 lowest makes IR5 first", after(EDGE_AT_2000, {{Step::OUT, A0_0, 0xC4},
                                                                          {Step::LINE_HIGH, 0, 0},
                                                                          {Step::LINE_HIGH, 6, 0},
                                                                          {Step::INTA, 0, 0x2018}})},
        {"rotate on non-specific EOI: the level served ranks last",
         after(EDGE_AT_2000, {{Step::LINE_HIGH, 1, 0},
                              {Step::INTA, 0, 0x2004},
                              {Step::OUT, A0_0, 0xA0},
                              {Step::LINE_HIGH, 0, 0},
                              {Step::LINE_LOW, 1, 0},
                              {Step::LINE_HIGH, 1, 0},
                              {Step::LINE_HIGH, 2, 0},
                              {Step::INTA, 0, 0x2008}})},
        {"not initialised: no INT, no answer",
         {{Step::LINE_HIGH, 0, 0}, {Step::INT, 0, 0}, {Step::INTA, 0, 0}}},
    };
    for (const Case& each : CASES) {
        Intel8259 chip(A0_0);
        int number = 0;
        for (const Step& step : each.steps) {
            ++number;
            switch (step.kind) {
            case Step::OUT:
                chip.out(static_cast<std::uint8_t>(step.port), static_cast<std::uint8_t>(step.value));
                break;
            case Step::LINE_HIGH: chip.setInput(step.port, true); break;
            case Step::LINE_LOW: chip.setInput(step.port, false); break;
            case Step::IN:
                EXPECT_EQ(chip.in(static_cast<std::uint8_t>(step.port)), step.value)
                    << each.name << ", step " << number;
                break;
            case Step::INT:
                EXPECT_EQ(chip.interruptOutput(), step.value != 0) << each.name << ", step " << number;
                break;
            case Step::INTA: {
                const auto answer = chip.acknowledge();
                if (step.value == 0) {
                    EXPECT_FALSE(answer) << each.name << ", step " << number;
                    break;
                }
                ASSERT_TRUE(answer) << each.name << ", step " << number;
                EXPECT_EQ(answer->size, 3u);
                EXPECT_EQ(answer->bytes[0], 0xCD);
                EXPECT_EQ(answer->bytes[1] | answer->bytes[2] << 8, static_cast<int>(step.value))
                    << each.name << ", step " << number;
                break;
            }
            }
        }
    }
}

using Machine = QuietMachine;

// The 8259's INT on INTR: INTA fetches its CALL (eighteen T-states), the routine's EOI lets the
// lower level in, and DI keeps INTR out whatever the SIM masks say.
TEST(Intr, TheEightTwoFiftyNineAnswersInta) {
    Machine m;
    auto& chip = static_cast<Intel8259&>(
        m.machine.attachDevice(std::make_unique<Intel8259>(A0_0), {A0_0, 2, 0, 0, InterruptLine::INTR}));
    m.load({"ORG 0",      "LXI SP, 3000H", "MVI A, 16H", "OUT 20H", "MVI A, 20H", "OUT 21H",
            "MVI A, 0FH", "SIM",           "EI",         "HLT",     "HLT",        "ORG 2004H",
            "MVI B, 1",   "MVI A, 20H",    "OUT 20H",    "EI",      "RET",        "ORG 200CH",
            "MVI C, 3",   "MVI A, 20H",    "OUT 20H",    "EI",      "RET"});
    m.stepUntilHalted();
    chip.setInput(3, true);
    chip.setInput(1, true);
    m.machine.idleUntil(m.machine.tStates() + 1);
    const std::uint64_t before = m.machine.tStates();
    m.machine.executeNext(); // INTA: IR1 ranks first
    EXPECT_EQ(m.machine.pc, 0x2004);
    EXPECT_EQ(m.machine.tStates() - before, 18u);
    EXPECT_EQ(chip.isr(), 0x02);
    m.stepUntilHalted();
    EXPECT_EQ(m.machine.b, 1);
    EXPECT_EQ(m.machine.c, 3);
    EXPECT_EQ(chip.isr(), 0x00);
    EXPECT_EQ(m.machine.pc, 0x0011); // past the second HLT
}

// Without an 8259 the board answers INTA with an RST: RST 7 from the pull-ups unless told; INTR
// ranks below RST 5.5 and is held out by DI only.
TEST(Intr, WithoutAControllerTheBoardSuppliesAnRst) {
    struct Case {
        std::optional<std::uint8_t> restart;
        std::uint16_t target;
    };
    for (const Case& each : {Case{std::nullopt, 0x0038}, Case{5, 0x0028}}) {
        Machine m;
        if (each.restart) m.machine.setIntrRestart(*each.restart);
        m.load({"LXI SP, 3000H", "MVI A, 0FH", "SIM", "EI", "HLT"});
        m.stepUntilHalted();
        m.machine.raise(InterruptLine::INTR);
        m.machine.raise(InterruptLine::RST5_5); // masked by SIM: INTR, which has no mask, goes first
        const std::uint64_t before = m.machine.tStates();
        m.machine.executeNext();
        EXPECT_EQ(m.machine.pc, each.target);
        EXPECT_EQ(m.machine.tStates() - before, 12u);
        EXPECT_EQ(m.machine.interruptsEnabled, 0);
    }
    Machine m;
    m.load({"DI", "NOP", "HLT"});
    m.machine.raise(InterruptLine::INTR);
    m.stepUntilHalted();
    EXPECT_EQ(m.machine.pc, 3);
}

} // namespace
