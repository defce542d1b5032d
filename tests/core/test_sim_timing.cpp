// T-states: every defined opcode against the Intel 8085 data sheet, a conditional jump, call or
// return both taken and not taken, executed on the real engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sim/kestrin.h"

namespace {

// The data sheet's T-states, laid out as the opcode map: row the high hex digit, column the low
// one. "-" is an undefined value; "7/10" is a conditional instruction, not taken / taken.
// clang-format off
const char* const DATA_SHEET[16][16] = {
//   x0      x1    x2      x3    x4      x5    x6    x7    x8      x9    xA      xB    xC      xD    xE    xF
    {"4",    "10", "7",    "6",  "4",    "4",  "7",  "4",  "-",    "10", "7",    "6",  "4",    "4",  "7",  "4"},  // 0x NOP LXI STAX INX INR DCR MVI RLC . DAD LDAX DCX INR DCR MVI RRC
    {"-",    "10", "7",    "6",  "4",    "4",  "7",  "4",  "-",    "10", "7",    "6",  "4",    "4",  "7",  "4"},  // 1x
    {"4",    "10", "16",   "6",  "4",    "4",  "7",  "4",  "-",    "10", "16",   "6",  "4",    "4",  "7",  "4"},  // 2x RIM LXI SHLD ... DAA . DAD LHLD ... CMA
    {"4",    "10", "13",   "6",  "10",   "10", "10", "4",  "-",    "10", "13",   "6",  "4",    "4",  "7",  "4"},  // 3x SIM LXI STA INX INR M DCR M MVI M STC . DAD LDA ... CMC
    {"4",    "4",  "4",    "4",  "4",    "4",  "7",  "4",  "4",    "4",  "4",    "4",  "4",    "4",  "7",  "4"},  // 4x MOV B,r  MOV C,r
    {"4",    "4",  "4",    "4",  "4",    "4",  "7",  "4",  "4",    "4",  "4",    "4",  "4",    "4",  "7",  "4"},  // 5x MOV D,r  MOV E,r
    {"4",    "4",  "4",    "4",  "4",    "4",  "7",  "4",  "4",    "4",  "4",    "4",  "4",    "4",  "7",  "4"},  // 6x MOV H,r  MOV L,r
    {"7",    "7",  "7",    "7",  "7",    "7",  "5",  "7",  "4",    "4",  "4",    "4",  "4",    "4",  "7",  "4"},  // 7x MOV M,r HLT  MOV A,r
    {"4",    "4",  "4",    "4",  "4",    "4",  "7",  "4",  "4",    "4",  "4",    "4",  "4",    "4",  "7",  "4"},  // 8x ADD ADC
    {"4",    "4",  "4",    "4",  "4",    "4",  "7",  "4",  "4",    "4",  "4",    "4",  "4",    "4",  "7",  "4"},  // 9x SUB SBB
    {"4",    "4",  "4",    "4",  "4",    "4",  "7",  "4",  "4",    "4",  "4",    "4",  "4",    "4",  "7",  "4"},  // Ax ANA XRA
    {"4",    "4",  "4",    "4",  "4",    "4",  "7",  "4",  "4",    "4",  "4",    "4",  "4",    "4",  "7",  "4"},  // Bx ORA CMP
    {"6/12", "10", "7/10", "10", "9/18", "12", "7",  "12", "6/12", "10", "7/10", "-",  "9/18", "18", "7",  "12"}, // Cx RNZ POP JNZ JMP CNZ PUSH ADI RST RZ RET JZ . CZ CALL ACI RST
    {"6/12", "10", "7/10", "10", "9/18", "12", "7",  "12", "6/12", "-",  "7/10", "10", "9/18", "-",  "7",  "12"}, // Dx RNC POP JNC OUT CNC PUSH SUI RST RC . JC IN CC . SBI RST
    {"6/12", "10", "7/10", "16", "9/18", "12", "7",  "12", "6/12", "6",  "7/10", "4",  "9/18", "-",  "7",  "12"}, // Ex RPO POP JPO XTHL CPO PUSH ANI RST RPE PCHL JPE XCHG CPE . XRI RST
    {"6/12", "10", "7/10", "4",  "9/18", "12", "7",  "12", "6/12", "6",  "7/10", "4",  "9/18", "-",  "7",  "12"}, // Fx RP POP JP DI CP PUSH ORI RST RM SPHL JM EI CM . CPI RST
};
// clang-format on

// Runs the one instruction at 0100 (operand bytes 00 20) with the flags byte given, quietly, and
// returns the T-states it took.
std::uint64_t tStatesOf(std::uint8_t opcode, std::uint8_t flags) {
    kestrin sim;
    sim.memory()[0x0100] = opcode;
    sim.memory()[0x0101] = 0x00;
    sim.memory()[0x0102] = 0x20;
    sim.pc = 0x0100;
    sim.sp = 0x3000;
    sim.hl.set(0x2000);
    sim.flags = flags;
    sim.executeNext();
    return sim.tStates();
}

// The flags byte under which condition ccc (NZ Z NC C PO PE P M) holds, or fails.
std::uint8_t flagsFor(unsigned code, bool holds) {
    const std::uint8_t tested[4] = {FLAG_Z, FLAG_CY, FLAG_P, FLAG_S};
    const bool setWanted = (code & 1) == holds;
    return setWanted ? tested[code >> 1] : 0;
}

class Timing : public ::testing::Test {
  protected:
    void SetUp() override { console::setNarrating(false); }
    void TearDown() override { console::setNarrating(true); }
};

TEST_F(Timing, EveryDefinedOpcodeTakesTheDataSheetsTStates) {
    unsigned defined = 0;
    for (unsigned opcode = 0; opcode < 256; ++opcode) {
        const std::string entry = DATA_SHEET[opcode >> 4][opcode & 0xF];
        const auto op = static_cast<std::uint8_t>(opcode);
        if (entry == "-") {
            EXPECT_EQ(tStatesOf(op, 0), 0u)
                << "undefined opcode " << std::hex << opcode << " executes nothing";
            continue;
        }
        ++defined;
        const std::size_t slash = entry.find('/');
        if (slash == std::string::npos) {
            EXPECT_EQ(tStatesOf(op, 0), std::stoul(entry)) << "opcode " << std::hex << opcode;
            continue;
        }
        const unsigned code = (opcode >> 3) & 7;
        EXPECT_EQ(tStatesOf(op, flagsFor(code, false)), std::stoul(entry.substr(0, slash)))
            << "opcode " << std::hex << opcode << " not taken";
        EXPECT_EQ(tStatesOf(op, flagsFor(code, true)), std::stoul(entry.substr(slash + 1)))
            << "opcode " << std::hex << opcode << " taken";
    }
    EXPECT_EQ(defined, 246u);
}

// MVI C, 3 / LOOP: DCR C / JNZ LOOP / HLT: 7 + (4 + 10) * 2 + 4 + 7 + 5 = 51.
TEST_F(Timing, TheTotalAddsUpAndResetClearsIt) {
    kestrin sim;
    const std::uint8_t program[] = {0x0E, 0x03, 0x0D, 0xC2, 0x02, 0x00, 0x76};
    for (std::size_t i = 0; i < sizeof program; ++i)
        sim.memory()[i] = program[i];
    while (!sim.isHalted())
        sim.executeNext();
    EXPECT_EQ(sim.tStates(), 51u);
    sim.reset();
    EXPECT_EQ(sim.tStates(), 0u);
}

} // namespace
