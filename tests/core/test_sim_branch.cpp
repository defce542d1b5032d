// The branch group: jumps, calls, returns, restarts and PCHL.
#include "tests/core/sim_cases.h"

namespace simtest {
namespace {

struct Condition {
    std::string name;
    std::uint8_t flag;
    bool holdsWhenSet;
    std::string callTaken;
    std::string callSkipped;
};

// In the order of the condition code ccc.
const std::vector<Condition> CONDITIONS = {
    {"NZ", 0x20, false, "CNZ executed.", "CNZ skipped as Zero flag is set."},
    {"Z", 0x20, true, "CZ executed.", "CZ skipped as Zero flag is not set."},
    {"NC", 0x01, false, "CNC executed.", "CNC skipped as Carry flag is set."},
    {"C", 0x01, true, "CC executed. --> ", "CC skipped as Carry flag is not set."},
    {"PO", 0x08, false, "CPO executed.", "CPO skipped as Parity flag is set."},
    {"PE", 0x08, true, "CPE executed.", "CPE skipped as Parity flag is not set."},
    {"P", 0x80, false, "CP executed.", "CP skipped as Sign flag is set."},
    {"M", 0x80, true, "CM executed. --> ", "CM skipped as Sign flag is not set."},
};

// Flags under which the condition holds or fails; every other bit is set the other way round, so
// only the tested bit can decide.
std::uint8_t flagsWhere(const Condition& condition, bool holds) {
    const bool set = holds == condition.holdsWhenSet;
    return set ? condition.flag : static_cast<std::uint8_t>(0xFF & ~condition.flag);
}

void addConditionals(std::vector<SimCase>& table) {
    for (std::size_t code = 0; code < CONDITIONS.size(); ++code) {
        const Condition& cc = CONDITIONS[code];
        const auto ccc = static_cast<std::uint8_t>(code << 3);
        for (bool holds : {true, false}) {
            const std::uint8_t flags = flagsWhere(cc, holds);
            const std::string how = holds ? " taken" : " not taken";
            // Jcc 2000h: the operand is read either way
            const std::string jump = "J" + cc.name + " executed. Jump" + how + ".";
            table.push_back({"J" + cc.name + how,
                             {static_cast<std::uint8_t>(0xC2 | ccc), 0x00, 0x20},
                             {.flags = flags},
                             {.flags = flags, .pc = static_cast<std::uint16_t>(holds ? 0x2000 : 0x103)},
                             holds ? std::vector<std::string>{readLine(0x102, 0x20), readLine(0x101, 0),
                                                              memoryAccess(jump, 0x2000, 0)}
                                   : std::vector<std::string>{readLine(0x102, 0x20), readLine(0x101, 0),
                                                              "[INFO] " + jump, ""}});
            // Ccc 2000h: a call not taken reads nothing
            if (holds)
                table.push_back(
                    {"C" + cc.name + how,
                     {static_cast<std::uint8_t>(0xC4 | ccc), 0x00, 0x20},
                     {.flags = flags, .sp = 0x3000},
                     {.flags = flags, .sp = 0x2FFE, .pc = 0x2000, .memory = {{0x2FFF, 0x01}, {0x2FFE, 0x03}}},
                     {readLine(0x102, 0x20), readLine(0x101, 0), writeLine(0x2FFF, 0x01),
                      writeLine(0x2FFE, 0x03), memoryAccess(cc.callTaken, 0x2000, 0)}});
            else
                table.push_back({"C" + cc.name + how,
                                 {static_cast<std::uint8_t>(0xC4 | ccc), 0x00, 0x20},
                                 {.flags = flags, .sp = 0x3000},
                                 {.flags = flags, .sp = 0x3000, .pc = 0x103},
                                 {"[INFO] " + cc.callSkipped, ""}});
            // Rcc with 1234h on the stack; RZ narrates nothing
            const bool silent = cc.name == "Z";
            const std::string ret = "R" + cc.name + " executed. [PC]: ";
            std::vector<std::string> out =
                holds ? std::vector<std::string>{readLine(0x3000, 0x34), readLine(0x3001, 0x12)}
                      : std::vector<std::string>{};
            if (!silent) out.push_back(memoryLoad(ret, holds ? 0x34 : 0x01));
            table.push_back({"R" + cc.name + how,
                             {static_cast<std::uint8_t>(0xC0 | ccc)},
                             {.flags = flags, .sp = 0x3000, .memory = {{0x3000, 0x34}, {0x3001, 0x12}}},
                             {.flags = flags,
                              .sp = static_cast<std::uint16_t>(holds ? 0x3002 : 0x3000),
                              .pc = static_cast<std::uint16_t>(holds ? 0x1234 : 0x101)},
                             out});
        }
    }
}

void addRestarts(std::vector<SimCase>& table) {
    for (unsigned n = 0; n < 8; ++n)
        table.push_back({"RST " + std::to_string(n),
                         {static_cast<std::uint8_t>(0xC7 | n << 3)},
                         {.sp = 0x3000},
                         {.sp = 0x2FFE,
                          .pc = static_cast<std::uint16_t>(8 * n),
                          .memory = {{0x2FFF, 0x01}, {0x2FFE, 0x01}}},
                         {writeLine(0x2FFF, 0x01), writeLine(0x2FFE, 0x01)}});
}

std::vector<SimCase> buildTable() {
    std::vector<SimCase> table = {
        {"JMP to 0 shows no address part",
         {0xC3, 0x00, 0x00},
         {},
         {.pc = 0},
         {readLine(0x102, 0), readLine(0x101, 0), memoryAccess("JMP executed. Unconditional jump.", 0, 0)}},
        {"JMP",
         {0xC3, 0x34, 0x12},
         {},
         {.pc = 0x1234},
         {readLine(0x102, 0x12), readLine(0x101, 0x34),
          memoryAccess("JMP executed. Unconditional jump.", 0x1234, 0)}},
        {"PCHL",
         {0xE9},
         {.h = 0x20, .l = 0x40},
         {.h = 0x20, .l = 0x40, .pc = 0x2040},
         {registerLoad("PCHL executed. Program Counter set to HL register pair.", 0x40) + " <-- [ 20 ]"}},
        {"CALL pushes the address after it, high byte first",
         {0xCD, 0x00, 0x20},
         {.pc = 0x1000},
         {.sp = 0xFFFD, .pc = 0x2000, .memory = {{0xFFFE, 0x10}, {0xFFFD, 0x03}}},
         {readLine(0x1002, 0x20), readLine(0x1001, 0), writeLine(0xFFFE, 0x10), writeLine(0xFFFD, 0x03),
          readLine(0xFFFD, 0x03), "[MEMORY] CALL executed.", "(low) [SP] - [[SP]]",
          display("16bit-8bit", 0xFFFD, 3), readLine(0xFFFE, 0x10), "(high) [SP] - [[SP]]",
          display("16bit-8bit", 0xFFFE, 0x10)}},
        {"RET pops low then high",
         {0xC9},
         {.sp = 0xFFFD, .pc = 0x2000, .memory = {{0xFFFE, 0x10}, {0xFFFD, 0x03}}},
         {.sp = 0xFFFF, .pc = 0x1003},
         {readLine(0xFFFD, 0x03), readLine(0xFFFE, 0x10),
          "RET executed. [PC]: ", display("16bit-16bit", 0x1003, 0)}},
        {"RET at ffff wraps sp",
         {0xC9},
         {.sp = 0xFFFF, .memory = {{0xFFFF, 0x05}, {0x0000, 0x01}}},
         {.sp = 0x0001, .pc = 0x0105},
         {readLine(0xFFFF, 0x05), readLine(0, 0x01),
          "RET executed. [PC]: ", display("16bit-16bit", 0x105, 0)}},
    };
    addConditionals(table);
    addRestarts(table);
    return table;
}

TEST(SimBranch, EveryCaseOfTheTable) {
    runTable(branchCases());
}

TEST(SimBranch, CallAndReturnKeepTheStackBalanced) {
    StreamCapture capture;
    kestrin sim;
    sim.memory()[0x2000] = 0xC9;             // RET
    run(sim, 0x1000, {0xCD, 0x00, 0x20}, 2); // CALL 2000h
    EXPECT_EQ(sim.pc, 0x1003);
    EXPECT_EQ(sim.sp.get(), 0xFFFF);
    EXPECT_EQ(sim.memory()[0xFFFE], 0x10);
    EXPECT_EQ(sim.memory()[0xFFFD], 0x03);
}

TEST(SimBranch, ConditionalCallAndRestartReturnLikeCall) {
    StreamCapture capture;
    kestrin sim;
    sim.sp = 0x3000;
    sim.flags = 0x01;
    sim.memory()[0x2000] = 0xC9;             // RET
    run(sim, 0x0500, {0xDC, 0x00, 0x20}, 2); // CC 2000h
    EXPECT_EQ(sim.pc, 0x0503);
    EXPECT_EQ(sim.sp.get(), 0x3000);
    EXPECT_EQ(sim.memory()[0x2FFF], 0x05);
    EXPECT_EQ(sim.memory()[0x2FFE], 0x03);

    sim.memory()[0x0008] = 0xC9; // RET
    run(sim, 0x0100, {0xCF}, 2); // RST 1
    EXPECT_EQ(sim.pc, 0x0101);
    EXPECT_EQ(sim.sp.get(), 0x3000);
}

TEST(SimBranch, PopRightAfterCallGivesTheReturnAddress) {
    StreamCapture capture;
    kestrin sim;
    sim.memory()[0x2000] = 0xE1;             // POP H
    run(sim, 0x1000, {0xCD, 0x00, 0x20}, 2); // CALL 2000h
    EXPECT_EQ(sim.hl.get(), 0x1003);
    EXPECT_EQ(sim.sp.get(), 0xFFFF);
}

TEST(SimBranch, CompareThenConditionalReturn) {
    // CMP B of equal values sets Z (0x20) and P: RZ and RPE return, RNZ and RPO do not.
    const std::vector<std::pair<std::uint8_t, bool>> returns = {
        {0xC8, true}, {0xE8, true}, {0xC0, false}, {0xE0, false}};
    for (const auto& [opcode, taken] : returns) {
        StreamCapture capture;
        kestrin sim;
        sim.a = sim.b = 0x42;
        sim.sp = 0x3000;
        sim.memory()[0x3000] = 0x00;
        sim.memory()[0x3001] = 0x40;
        run(sim, 0x0100, {0xB8, opcode}, 2);
        EXPECT_EQ(sim.pc, taken ? 0x4000 : 0x0102) << std::hex << unsigned{opcode};
    }
}

} // namespace

const std::vector<SimCase>& branchCases() {
    static const std::vector<SimCase> table = buildTable();
    return table;
}

} // namespace simtest
