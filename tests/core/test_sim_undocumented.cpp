// The rules "Intel 8085, undocumented instructions": each of the ten instructions as a table row
// (bytes, machine before and after, T-states), V and K after the documented arithmetic, the same
// opcodes still undefined under every other rule set, and the assembler and disassembler names.
#include <gtest/gtest.h>

#include "asm/assembly.h"
#include "asm/disassembler.h"
#include "isa/undocumented.h"
#include "sim/undocumented.h"
#include "tests/core/sim_cases.h"

namespace {

using simtest::Machine;

constexpr std::uint8_t S = 0x80, Z = 0x40, K = 0x20, AC = 0x10, P = 0x04, V = 0x02, CY = 0x01;

Machine pairs(std::uint16_t bc, std::uint16_t de, std::uint16_t hl, std::uint8_t flags = 0) {
    Machine m;
    m.b = bc >> 8, m.c = bc & 0xFF, m.d = de >> 8, m.e = de & 0xFF, m.h = hl >> 8, m.l = hl & 0xFF;
    m.flags = flags;
    return m;
}

Machine after(Machine m, std::uint16_t pc) {
    m.pc = pc;
    return m;
}

struct UndocumentedCase {
    const char* what;
    std::vector<std::uint8_t> bytes; // at 0100H
    Machine before;
    Machine after;
    std::uint64_t tStates;
};

std::vector<UndocumentedCase> cases() {
    std::vector<UndocumentedCase> table;
    // DSUB: 1234H - 0235H = 0FFFH, no borrow; 0000H - 0001H = FFFFH borrows, sign set
    table.push_back(
        {"DSUB", {0x08}, pairs(0x0235, 0, 0x1234), after(pairs(0x0235, 0, 0x0FFF, P), 0x101), 10});
    table.push_back({"DSUB with a borrow",
                     {0x08},
                     pairs(1, 0, 0, 0),
                     after(pairs(1, 0, 0xFFFF, S | K | P | CY), 0x101),
                     10});
    table.push_back({"DSUB to zero",
                     {0x08},
                     pairs(0x4000, 0, 0x4000, 0),
                     after(pairs(0x4000, 0, 0, Z | AC | P), 0x101),
                     10});
    table.push_back({"DSUB that overflows",
                     {0x08},
                     pairs(1, 0, 0x8000, 0),
                     after(pairs(1, 0, 0x7FFF, K | V), 0x101),
                     10});
    // ARHL: bit 15 stays, bit 0 goes to CY
    table.push_back({"ARHL", {0x10}, pairs(0, 0, 0x8003), after(pairs(0, 0, 0xC001, CY), 0x101), 7});
    // RDEL: CY into bit 0, bit 15 into CY, V when bits 15 and 14 differed
    table.push_back({"RDEL", {0x18}, pairs(0, 0x8001, 0, CY), after(pairs(0, 0x0003, 0, CY | V), 0x101), 10});
    table.push_back({"LDHI", {0x28, 0x10}, pairs(0, 0, 0x20F8), after(pairs(0, 0x2108, 0x20F8), 0x102), 10});
    Machine ldsi = pairs(0, 0, 0);
    ldsi.sp = 0x3000;
    Machine ldsiAfter = after(ldsi, 0x102);
    ldsiAfter.d = 0x30, ldsiAfter.e = 0x05;
    table.push_back({"LDSI", {0x38, 0x05}, ldsi, ldsiAfter, 10});
    // RSTV: a call to 0040H when V is set; nothing but 6 T-states when it is clear
    Machine rstv = pairs(0, 0, 0, V);
    Machine rstvAfter = after(rstv, 0x0040);
    rstvAfter.sp = 0xFFFD;
    rstvAfter.memory = {{0xFFFE, 0x01}, {0xFFFD, 0x01}};
    table.push_back({"RSTV with V set", {0xCB}, rstv, rstvAfter, 12});
    table.push_back({"RSTV with V clear", {0xCB}, pairs(0, 0, 0), after(pairs(0, 0, 0), 0x101), 6});
    Machine shlxAfter = after(pairs(0, 0x2000, 0x1234), 0x101);
    shlxAfter.memory = {{0x2000, 0x34}, {0x2001, 0x12}};
    table.push_back({"SHLX", {0xD9}, pairs(0, 0x2000, 0x1234), shlxAfter, 10});
    Machine lhlx = pairs(0, 0x2000, 0);
    lhlx.memory = {{0x2000, 0xCD}, {0x2001, 0xAB}};
    Machine lhlxAfter = after(pairs(0, 0x2000, 0xABCD), 0x101);
    table.push_back({"LHLX", {0xED}, lhlx, lhlxAfter, 10});
    table.push_back({"JNK taken", {0xDD, 0x00, 0x20}, pairs(0, 0, 0), after(pairs(0, 0, 0), 0x2000), 10});
    table.push_back(
        {"JNK not taken", {0xDD, 0x00, 0x20}, pairs(0, 0, 0, K), after(pairs(0, 0, 0, K), 0x103), 7});
    table.push_back(
        {"JK taken", {0xFD, 0x00, 0x20}, pairs(0, 0, 0, K), after(pairs(0, 0, 0, K), 0x2000), 10});
    table.push_back({"JK not taken", {0xFD, 0x00, 0x20}, pairs(0, 0, 0), after(pairs(0, 0, 0), 0x103), 7});
    // V and K after the documented instructions
    Machine add = simtest::accumulator(0x7F, 0);
    add.b = 1;
    Machine addAfter = add;
    addAfter.a = 0x80, addAfter.flags = S | AC | V, addAfter.pc = 0x101;
    table.push_back({"ADD B past 7FH sets V; K is V xor S", {0x80}, add, addAfter, 4});
    Machine cmp = simtest::accumulator(0x80, 0);
    cmp.b = 1;
    Machine cmpAfter = cmp;
    cmpAfter.flags = K | V, cmpAfter.pc = 0x101; // -128 - 1 overflows: as signed numbers A < B
    table.push_back({"CMP B: K tells a signed less-than", {0xB8}, cmp, cmpAfter, 4});
    Machine inx = pairs(0, 0, 0xFFFF);
    table.push_back({"INX H wraps: K", {0x23}, inx, after(pairs(0, 0, 0, K), 0x101), 6});
    table.push_back({"DCX H wraps: K", {0x2B}, pairs(0, 0, 0), after(pairs(0, 0, 0xFFFF, K), 0x101), 6});
    Machine ana = simtest::accumulator(0xF0, V | K);
    Machine anaAfter = ana;
    anaAfter.flags = S | V | K | AC | P, anaAfter.pc = 0x101;
    table.push_back({"ANA A leaves V and K alone", {0xA7}, ana, anaAfter, 4});
    return table;
}

TEST(SimUndocumented, EachInstructionAsTheChipRunsIt) {
    for (const UndocumentedCase& each : cases()) {
        StreamCapture quiet;
        kestrin sim;
        sim.setRules(CpuRules::INTEL_UNDOCUMENTED);
        simtest::load(sim, each.before);
        simtest::place(sim, each.before.pc, each.bytes);
        const std::uint64_t start = sim.tStates();
        sim.executeNext();
        EXPECT_EQ(sim.values(), each.after.registers()) << each.what;
        EXPECT_EQ(sim.tStates() - start, each.tStates) << each.what;
        for (const auto& [address, value] : each.after.memory)
            EXPECT_EQ(sim.memory()[address], value) << each.what << " at " << address;
    }
}

TEST(SimUndocumented, TheOpcodesStayUndefinedUnderEveryOtherRuleSet) {
    for (const CpuRules rules : {CpuRules::KESTRIN, CpuRules::INTEL_8085, CpuRules::INTEL_8080})
        for (const UndocumentedInstruction& entry : UNDOCUMENTED_INSTRUCTIONS) {
            StreamCapture capture;
            kestrin sim;
            sim.setRules(rules);
            const Machine before = pairs(0x1111, 0x2222, 0x3333, 0);
            simtest::load(sim, before);
            simtest::place(sim, 0x100, {entry.opcode, 0x12, 0x34});
            const RegisterValues values = sim.values();
            sim.executeNext();
            EXPECT_EQ(sim.values(), values) << cpuRulesName(rules) << " " << entry.mnemonic;
            EXPECT_NE(capture.stdoutText().find("Unknown Opcode: " + simtest::hex(entry.opcode)),
                      std::string::npos)
                << cpuRulesName(rules) << " " << entry.mnemonic;
        }
}

TEST(SimUndocumented, ExtendedSyntaxAssemblesThemAndTheDisassemblerReadsThemBack) {
    const Assembly assembly = assemble({"DSUB", "ARHL", "RRHL", "RDEL", "RLDE", "LDHI 10H", "LDSI 5", "RSTV",
                                        "SHLX", "LHLX", "JNK 2000H", "JNX5 2000H", "JK 1234H", "JX5 1234H"},
                                       {0, Syntax::EXTENDED});
    ASSERT_TRUE(assembly.ok()) << assembly.error->message;
    std::vector<std::uint8_t> bytes;
    for (const PlacedByte& byte : assembly.bytes)
        bytes.push_back(byte.value);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x08, 0x10, 0x10, 0x18, 0x18, 0x28, 0x10, 0x38,
                                                0x05, 0xCB, 0xD9, 0xED, 0xDD, 0x00, 0x20, 0xDD,
                                                0x00, 0x20, 0xFD, 0x34, 0x12, 0xFD, 0x34, 0x12}));
    const std::vector<std::uint8_t> jump = {0xDD, 0x00, 0x20};
    EXPECT_EQ(disassemble(jump, 0, true).text, "JNK 2000H");
    EXPECT_EQ(disassemble(jump, 0).text, "DB 0DDH");
    // The standard syntax does not change.
    EXPECT_FALSE(assemble({"DSUB"}).ok());
}

TEST(SimUndocumented, ReasonsForVAndK) {
    EXPECT_EQ(explainUndocumentedFlag(0x80, true, true),
              "V set: ADD B overflowed: the signed result does not fit (the carry into the sign bit differs "
              "from the "
              "carry out of it)");
    EXPECT_EQ(explainUndocumentedFlag(0x23, false, true), "K set: INX H wrapped round from FFFF to 0000");
    EXPECT_EQ(explainUndocumentedFlag(0xA0, true, false), "V kept: ANA B leaves it alone");
}

} // namespace
