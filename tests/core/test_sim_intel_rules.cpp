// The Intel data sheet's rules, as a table of the places where they differ from this simulator's
// own. Under them the flags byte is the 8085's processor status word: S 0x80, Z 0x40, AC 0x10,
// P 0x04, CY 0x01, bit 1 always 1. The narration is the same text under every set of rules.
#include "tests/core/sim_cases.h"

namespace simtest {
namespace {

constexpr CpuRules INTEL = CpuRules::INTEL_8085;

Machine withB(Machine machine, std::uint8_t b) {
    machine.b = b;
    return machine;
}

Machine withBc(std::uint8_t b, std::uint8_t c, std::uint8_t flags, std::uint16_t pc = 0x100) {
    return {.b = b, .c = c, .flags = flags, .pc = pc};
}

const std::vector<SimCase>& intelCases() {
    static const std::vector<SimCase> table = {
        // RLC and RRC rotate the accumulator alone; RAL and RAR rotate through the carry.
        {"RLC 80: bit 7 to bit 0 and to CY",
         {0x07},
         accumulator(0x80, 0x02),
         accumulator(0x01, 0x03, 0x101),
         {registerLoad("RLC executed. [A]: ", 0x01)},
         INTEL},
        {"RRC 01: bit 0 to bit 7 and to CY",
         {0x0F},
         accumulator(0x01, 0x02),
         accumulator(0x80, 0x03, 0x101),
         {registerLoad("RRC executed. [A]: ", 0x80)},
         INTEL},
        {"RAL 80 with CY clear: the old CY enters bit 0",
         {0x17},
         accumulator(0x80, 0x02),
         accumulator(0x00, 0x03, 0x101),
         {registerLoad("RAL executed. [A]: ", 0)},
         INTEL},
        {"RAR 01 with CY set: the old CY enters bit 7",
         {0x1F},
         accumulator(0x01, 0x03),
         accumulator(0x80, 0x03, 0x101),
         {registerLoad("RAR executed. [A]: ", 0x80)},
         INTEL},
        // INR and DCR set S, Z, P and AC and keep CY.
        {"INR A FF: Z, P, AC, CY kept",
         {0x3C},
         accumulator(0xFF, 0x03),
         accumulator(0x00, 0x57, 0x101),
         {registerLoad("INR A executed.", 0)},
         INTEL},
        {"INR A 0F: AC from the low nibble",
         {0x3C},
         accumulator(0x0F, 0x02),
         accumulator(0x10, 0x12, 0x101),
         {registerLoad("INR A executed.", 0x10)},
         INTEL},
        {"DCR A 01: Z, P, AC (no borrow from bit 4), CY kept",
         {0x3D},
         accumulator(0x01, 0x03),
         accumulator(0x00, 0x57, 0x101),
         {registerLoad("DCR A executed.", 0)},
         INTEL},
        {"DCR A 10: the low nibble borrows, AC clear",
         {0x3D},
         accumulator(0x10, 0x02),
         accumulator(0x0F, 0x06, 0x101),
         {registerLoad("DCR A executed.", 0x0F)},
         INTEL},
        // INX and DCX change no flag.
        {"INX B FFFF: no flag",
         {0x03},
         withBc(0xFF, 0xFF, 0x02),
         withBc(0, 0, 0x02, 0x101),
         {readLine(0, 0), memoryAccess("INX B: ", 0, 0)},
         INTEL},
        {"DCX B 0001: no flag",
         {0x0B},
         withBc(0x00, 0x01, 0x02),
         withBc(0, 0, 0x02, 0x101),
         {readLine(0, 0), memoryAccess("DCX B: ", 0, 0)},
         INTEL},
        // ADC: AC is the carry out of bit 3 of a + v + CY.
        {"ADC B FF with CY: AC and CY",
         {0x88},
         withB(accumulator(0x05, 0x03), 0xFF),
         withB(accumulator(0x05, 0x17, 0x101), 0xFF),
         {"ADC B executed. A = 5"},
         INTEL},
        // SBB subtracts the full v + CY: a - FF - 1 borrows.
        {"SBB B FF with CY: CY set, AC clear",
         {0x98},
         withB(accumulator(0x05, 0x03), 0xFF),
         withB(accumulator(0x05, 0x07, 0x101), 0xFF),
         {registerLoad("Reg B:", 0xFF),
          registerLoad("SBB B executed. [A] <- [A] - [B] - CY", 5) + " <-- [ 5 ]"},
         INTEL},
        // Subtraction is the addition of the two's complement; AC is that addition's carry out of
        // bit 3.
        {"SUB A: Z, P and AC",
         {0x97},
         accumulator(0x3E, 0x02),
         accumulator(0x00, 0x56, 0x101),
         {registerLoad("Reg A: ", 0), registerLoad("SUB A executed. [A] <- [A]", 0) + " <-- [ 3e ]"},
         INTEL},
        {"CMP B 01 - 02: S, P, CY; the low nibble borrows, AC clear",
         {0xB8},
         withB(accumulator(0x01, 0x02), 0x02),
         withB(accumulator(0x01, 0x87, 0x101), 0x02),
         {registerLoad("CMP B executed.", 2)},
         INTEL},
        // The logical group clears CY; the 8085's AND sets AC, the 8080's only from bit 3.
        {"ANA B on the 8085: AC set",
         {0xA0},
         withB(accumulator(0x30, 0x03), 0x03),
         withB(accumulator(0x00, 0x56, 0x101), 0x03),
         {registerLoad("ANA B executed.  => [B] - [A] : ", 3)},
         INTEL},
        {"ANA B on the 8080: AC from bit 3",
         {0xA0},
         withB(accumulator(0x30, 0x03), 0x03),
         withB(accumulator(0x00, 0x46, 0x101), 0x03),
         {registerLoad("ANA B executed.  => [B] - [A] : ", 3)},
         CpuRules::INTEL_8080},
        {"XRA A: AC and CY cleared",
         {0xAF},
         accumulator(0x5A, 0xD7),
         accumulator(0x00, 0x46, 0x101),
         {"XRA A executed. [A] <- [A]", display("8bit-8bit", 0, 0x5A)},
         INTEL},
        // DAA decides both steps from the accumulator it finds; AC is the low step's carry.
        {"DAA 9B: both steps, CY and AC",
         {0x27},
         accumulator(0x9B, 0x02),
         accumulator(0x01, 0x13, 0x101),
         {registerLoad("DAA executed.", 1)},
         INTEL},
        {"DAA FA: the low step's carry counts, 60 with CY",
         {0x27},
         accumulator(0xFA, 0x02),
         accumulator(0x60, 0x17, 0x101),
         {registerLoad("DAA executed.", 0x60)},
         INTEL},
        {"DAA 15 with AC: low step only, AC clear",
         {0x27},
         accumulator(0x15, 0x12),
         accumulator(0x1B, 0x06, 0x101),
         {registerLoad("DAA executed.", 0x1B)},
         INTEL},
        // The processor status word on the stack.
        {"POP PSW FF: bits 5 and 3 read 0, bit 1 reads 1",
         {0xF1},
         {.flags = 0x02, .sp = 0x3000, .pc = 0x100, .memory = {{0x3000, 0xFF}, {0x3001, 0x12}}},
         {.a = 0x12, .flags = 0xD7, .sp = 0x3002, .pc = 0x101},
         {readLine(0x3000, 0xFF), readLine(0x3001, 0x12),
          registerLoad("POP PSW executed. Flags and Accumulator updated.", 0x12) + " <-- [ d7 ]"},
         INTEL},
        {"PUSH PSW stores the status word",
         {0xF5},
         {.a = 0x12, .flags = 0x57, .sp = 0x3000, .pc = 0x100},
         {.a = 0x12, .flags = 0x57, .sp = 0x2FFE, .pc = 0x101, .memory = {{0x2FFF, 0x12}, {0x2FFE, 0x57}}},
         {writeLine(0x2FFF, 0x12), writeLine(0x2FFE, 0x57), "[INFO] PUSH PSW executed.", "",
          readLine(0x2FFF, 0x12), "(high [A]) -> [SP] - [[SP]]: ", display("16bit-8bit", 0x2FFF, 0x12),
          readLine(0x2FFE, 0x57), "(low [Flags]) -> [SP] - [[SP]]: ", display("16bit-8bit", 0x2FFE, 0x57)},
         INTEL},
        {"STC sets bit 0 beside bit 1",
         {0x37},
         accumulator(0, 0x02),
         accumulator(0, 0x03, 0x101),
         {registerLoad("STC executed. Carry flag set.", 0)},
         INTEL},
        // The conditions test the status word's bits.
        {"JZ with Z (40) set: taken",
         {0xCA, 0x00, 0x20},
         accumulator(0, 0x42),
         accumulator(0, 0x42, 0x2000),
         {readLine(0x102, 0x20), readLine(0x101, 0), memoryAccess("JZ executed. Jump taken.", 0x2000, 0)},
         INTEL},
        {"JZ with only bit 5 (this machine's Z) set: not taken",
         {0xCA, 0x00, 0x20},
         accumulator(0, 0x22),
         accumulator(0, 0x22, 0x103),
         {readLine(0x102, 0x20), readLine(0x101, 0), "[INFO] JZ executed. Jump not taken.", ""},
         INTEL},
        {"JPE with P (04) set: taken",
         {0xEA, 0x00, 0x20},
         accumulator(0, 0x06),
         accumulator(0, 0x06, 0x2000),
         {readLine(0x102, 0x20), readLine(0x101, 0), memoryAccess("JPE executed. Jump taken.", 0x2000, 0)},
         INTEL},
    };
    return table;
}

TEST(SimIntelRules, TheDifferencesFromThisMachinesRules) {
    runTable(intelCases());
}

TEST(SimIntelRules, ResetLeavesBit1Set) {
    StreamCapture capture;
    kestrin sim;
    sim.setRules(CpuRules::INTEL_8085);
    sim.flags = 0xD7;
    sim.reset();
    EXPECT_EQ(sim.flags, 0x02);
    sim.setRules(CpuRules::KESTRIN);
    sim.reset();
    EXPECT_EQ(sim.flags, 0x00);
}

// Switching the rules carries every flag over into the other layout, so a window's selector can
// be flipped between two steps.
TEST(SimIntelRules, SwitchingTheRulesMovesEachFlagToItsBit) {
    StreamCapture capture;
    kestrin sim;
    struct Switch {
        std::uint8_t kestrinFlags, intelFlags;
    };
    for (const Switch& row : {Switch{0xAB, 0xD7}, Switch{0x20, 0x42}, Switch{0x08, 0x06}, Switch{0x02, 0x12},
                              Switch{0x01, 0x03}, Switch{0x80, 0x82}}) {
        sim.setRules(CpuRules::KESTRIN);
        sim.flags = row.kestrinFlags;
        sim.setRules(CpuRules::INTEL_8085);
        EXPECT_EQ(hex(sim.flags), hex(row.intelFlags));
        sim.setRules(CpuRules::KESTRIN);
        EXPECT_EQ(hex(sim.flags), hex(row.kestrinFlags));
    }
    // The bits that name no flag under this machine's rules carry nothing over.
    sim.flags = FLAGS_UNUSED;
    sim.setRules(CpuRules::INTEL_8085);
    EXPECT_EQ(sim.flags, 0x02);
}

} // namespace
} // namespace simtest
