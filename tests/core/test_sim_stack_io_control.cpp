// The stack, I/O and machine-control group: PUSH, POP, XTHL, SPHL, IN, OUT, EI, DI, RIM, SIM, NOP,
// HLT; and the undefined opcode values.
#include "isa/opcode_grid.h"
#include "tests/core/sim_cases.h"

namespace simtest {
namespace {

struct StackTexts {
    std::string pair, push, high, low, pop;
};

const std::vector<StackTexts> STACK_TEXTS = {
    {"B", "PUSH B executed.", "(high [B]) -> [SP] - [[SP]]: ", "(low [C]) -> [SP] - [[SP]]: ",
     "POP B executed. Values popped into B and C registers."},
    {"D", "PUSH D executed.", "(high [D]) -> [SP] - [[SP]]: ", "(low [E]) -> [SP] - [[SP]]: ",
     "POP D executed. Values popped into D and E registers."},
    {"H", "PUSH H executed.", "(high [HJ]) -> [SP] - [[SP]]: ", "(low [L]) -> [SP] - [[SP]]: ",
     "POP H executed. Values popped into H and L registers."},
    {"PSW", "PUSH PSW executed.", "(high [A]) -> [SP] - [[SP]]: ", "(low [Flags]) -> [SP] - [[SP]]: ",
     "POP PSW executed. Flags and Accumulator updated."},
};

// The machine with the pair (rp 0 to 3, 3 being PSW) holding 1234h.
Machine holding1234(unsigned rp, Machine m) {
    std::uint8_t* high[] = {&m.b, &m.d, &m.h, &m.a};
    std::uint8_t* low[] = {&m.c, &m.e, &m.l, &m.flags};
    *high[rp] = 0x12;
    *low[rp] = 0x34;
    return m;
}

void addPushPop(std::vector<SimCase>& table) {
    for (unsigned rp = 0; rp < 4; ++rp) {
        const StackTexts& texts = STACK_TEXTS[rp];
        table.push_back(
            {"PUSH " + texts.pair,
             {static_cast<std::uint8_t>(0xC5 | rp << 4)},
             holding1234(rp, {}),
             holding1234(rp, {.sp = 0xFFFD, .pc = 0x101, .memory = {{0xFFFE, 0x12}, {0xFFFD, 0x34}}}),
             {writeLine(0xFFFE, 0x12), writeLine(0xFFFD, 0x34), "[INFO] " + texts.push, "",
              readLine(0xFFFE, 0x12), texts.high, display("16bit-8bit", 0xFFFE, 0x12), readLine(0xFFFD, 0x34),
              texts.low, display("16bit-8bit", 0xFFFD, 0x34)}});
        table.push_back({"POP " + texts.pair,
                         {static_cast<std::uint8_t>(0xC1 | rp << 4)},
                         {.sp = 0xFFFD, .memory = {{0xFFFE, 0x12}, {0xFFFD, 0x34}}},
                         holding1234(rp, {.sp = 0xFFFF, .pc = 0x101}),
                         {readLine(0xFFFD, 0x34), readLine(0xFFFE, 0x12),
                          registerLoad(texts.pop, 0x12) + " <-- [ 34 ]"}});
    }
}

std::vector<SimCase> buildTable() {
    std::vector<SimCase> table = {
        {"POP PSW of ff sets every bit of the flags byte",
         {0xF1},
         {.sp = 0x3000, .memory = {{0x3000, 0xFF}, {0x3001, 0x00}}},
         {.a = 0x00, .flags = 0xFF, .sp = 0x3002, .pc = 0x101},
         {readLine(0x3000, 0xFF), readLine(0x3001, 0),
          registerLoad("POP PSW executed. Flags and Accumulator updated.", 0) + " <-- [ ff ]"}},
        {"XTHL",
         {0xE3},
         {.h = 0xAB, .l = 0xCD, .sp = 0x3000, .memory = {{0x3000, 0x34}, {0x3001, 0x12}}},
         {.h = 0x12, .l = 0x34, .sp = 0x3000, .pc = 0x101, .memory = {{0x3000, 0xCD}, {0x3001, 0xAB}}},
         {readLine(0x3000, 0x34), readLine(0x3001, 0x12), writeLine(0x3000, 0xCD), writeLine(0x3001, 0xAB)}},
        {"XTHL at ffff wraps to address 0",
         {0xE3},
         {.h = 0xAB, .l = 0xCD, .sp = 0xFFFF, .memory = {{0xFFFF, 0x34}, {0x0000, 0x12}}},
         {.h = 0x12, .l = 0x34, .sp = 0xFFFF, .pc = 0x101, .memory = {{0xFFFF, 0xCD}, {0x0000, 0xAB}}},
         {readLine(0xFFFF, 0x34), readLine(0, 0x12), writeLine(0xFFFF, 0xCD), writeLine(0, 0xAB)}},
        {"SPHL",
         {0xF9},
         {.h = 0x23, .l = 0x45},
         {.h = 0x23, .l = 0x45, .sp = 0x2345, .pc = 0x101},
         {registerLoad("SPHL executed. HL <- SP: ", 0x45) + " <-- [ 23 ]"}},
        {"IN on the unconnected port: reported, nothing changes but pc",
         {0xDB, 0x10},
         {.a = 0x0A, .flags = 0xFF},
         {.a = 0x0A, .flags = 0xFF, .pc = 0x102},
         {readLine(0x101, 0x10), "[ERROR] Port not connected. Cannot read data from port: New Port", ""}},
        {"OUT only narrates",
         {0xD3, 0x10},
         {.a = 0x55},
         {.a = 0x55, .pc = 0x102},
         {readLine(0x101, 0x10), "OUT executed. [Port] <- [A]: ", display("8bit-8bit", 0x10, 0x55)}},
        {"EI",
         {0xFB},
         {},
         {.pc = 0x101, .interruptsEnabled = 1},
         {"[INFO] EI executed. Interrupts enabled.", ""}},
        {"DI",
         {0xF3},
         {.interruptsEnabled = 1},
         {.pc = 0x101, .interruptsEnabled = 0},
         {"[INFO] DI executed. Interrupts disabled.", ""}},
        {"RIM",
         {0x20},
         {.interruptMask = 0x0F},
         {.a = 0x0F, .pc = 0x101, .interruptMask = 0x0F},
         {registerLoad("RIM executed. [A]: ", 0x0F)}},
        {"SIM",
         {0x30},
         {.a = 0x0F},
         {.a = 0x0F, .pc = 0x101, .interruptMask = 0x0F},
         {registerLoad("SIM executed. In <- [A] : ", 0x0F)}},
        {"NOP", {0x00}, {}, {.pc = 0x101}, {"[INFO] NOP executed. No operation performed.", ""}},
        {"NOP at ffff wraps pc",
         {0x00},
         {.pc = 0xFFFF},
         {.pc = 0},
         {"[INFO] NOP executed. No operation performed.", ""}},
        {"HLT", {0x76}, {.pc = 5}, {.pc = 6, .halted = true}, {"[INFO] HLT"}},
    };
    addPushPop(table);
    return table;
}

// One case for each value the grid leaves empty.
std::vector<SimCase> buildUndefined() {
    std::vector<SimCase> table;
    for (unsigned value = 0; value < 256; ++value) {
        const auto opcode = static_cast<std::uint8_t>(value);
        if (opcodeGroup(opcode) != OpcodeGroup::UNDEFINED) continue;
        table.push_back({"undefined " + hex(opcode),
                         {opcode},
                         withRegisters({.flags = 0x55}),
                         withRegisters({.flags = 0x55}),
                         {"Unknown Opcode: " + hex(opcode)}});
    }
    return table;
}

TEST(SimStackIoControl, EveryCaseOfTheTable) {
    runTable(stackIoControlCases());
}

TEST(SimUndefined, ReportedAndNothingChanges) {
    runTable(undefinedOpcodeCases());
}

TEST(SimUndefined, TheSameByteIsReportedAgainOnTheNextStep) {
    StreamCapture capture;
    kestrin sim;
    place(sim, 0x40, {0x08});
    sim.executeNext();
    sim.executeNext();
    EXPECT_EQ(sim.pc, 0x40);
    EXPECT_EQ(capture.stdoutLines(), (std::vector<std::string>{"Reading Memory[40]: 8", "Executing Opcode: 8",
                                                               "Unknown Opcode: 8", "Reading Memory[40]: 8",
                                                               "Executing Opcode: 8", "Unknown Opcode: 8"}));
}

TEST(SimStackIoControl, PushThenPopIntoAnotherPair) {
    StreamCapture capture;
    kestrin sim;
    sim.bc.set(0x1234);
    place(sim, 0x100, {0xC5, 0xD1}); // PUSH B; POP D
    sim.executeNext();
    EXPECT_EQ(sim.sp.get(), 0xFFFD);
    sim.executeNext();
    EXPECT_EQ(sim.de.get(), 0x1234);
    EXPECT_EQ(sim.sp.get(), 0xFFFF);
}

TEST(SimStackIoControl, PushPswPopPswRestoresAllEightFlagBits) {
    StreamCapture capture;
    kestrin sim;
    sim.a = 0x9C;
    sim.flags = 0xD7;
    place(sim, 0x100, {0xF5, 0x97, 0xF1}); // PUSH PSW; SUB A; POP PSW
    sim.executeNext();
    sim.executeNext();
    EXPECT_EQ(sim.a, 0);
    sim.executeNext();
    EXPECT_EQ(sim.a, 0x9C);
    EXPECT_EQ(sim.flags, 0xD7);
}

TEST(SimStackIoControl, PopPswOfAllOnesMakesEveryFlagConditionHold) {
    for (std::uint8_t jump : {0xCA, 0xDA, 0xEA, 0xFA}) { // JZ, JC, JPE, JM 2000h
        StreamCapture capture;
        kestrin sim;
        sim.sp = 0x3000;
        sim.memory()[0x3000] = 0xFF;
        place(sim, 0x100, {0xF1, jump, 0x00, 0x20}); // POP PSW; Jcc 2000h
        sim.executeNext();
        sim.executeNext();
        EXPECT_EQ(sim.pc, 0x2000) << hex(jump);
    }
}

TEST(SimStackIoControl, RimReturnsWhatSimStored) {
    StreamCapture capture;
    kestrin sim;
    sim.a = 0x0F;
    place(sim, 0x100, {0x30, 0x3E, 0x00, 0x20}); // SIM; MVI A, 0; RIM
    for (int i = 0; i < 3; ++i)
        sim.executeNext();
    EXPECT_EQ(sim.a, 0x0F);
}

TEST(SimStackIoControl, HaltedUntilReset) {
    StreamCapture capture;
    kestrin sim;
    place(sim, 5, {0x76, 0x00}); // HLT; NOP
    sim.executeNext();
    EXPECT_TRUE(sim.isHalted());
    EXPECT_EQ(sim.pc, 6);
    sim.executeNext(); // the engine itself does not refuse to go on
    EXPECT_TRUE(sim.isHalted());
    EXPECT_EQ(sim.pc, 7);
    sim.reset();
    EXPECT_FALSE(sim.isHalted());
}

TEST(SimStackIoControl, ProgramGoesOnAfterAFailedIn) {
    StreamCapture capture;
    kestrin sim;
    sim.a = 0x77;
    place(sim, 0x100, {0xDB, 0x00, 0x06, 0x05, 0x76}); // IN 0; MVI B, 5; HLT
    for (int i = 0; i < 3; ++i)
        sim.executeNext();
    EXPECT_EQ(sim.a, 0x77);
    EXPECT_EQ(sim.b, 0x05);
    EXPECT_TRUE(sim.isHalted());
    EXPECT_FALSE(sim.io.connected);
    EXPECT_EQ(capture.stderrText(), registerLoad("MVI B", 5));
}

TEST(SimStackIoControl, InFromAConnectedPortLoadsTheAccumulator) {
    StreamCapture capture;
    kestrin sim;
    sim.io.connect();
    capture.clear();
    place(sim, 0x100, {0xDB, 0x10}); // IN 10h
    sim.executeNext();
    EXPECT_EQ(sim.a, 0xFF);
    EXPECT_EQ(sim.pc, 0x102);
    EXPECT_EQ(capture.stdoutLines(),
              (std::vector<std::string>{readLine(0x100, 0xDB), "Executing Opcode: db", readLine(0x101, 0x10),
                                        "Reading Data from port Address: 10"}));
}

} // namespace

const std::vector<SimCase>& stackIoControlCases() {
    static const std::vector<SimCase> table = buildTable();
    return table;
}

const std::vector<SimCase>& undefinedOpcodeCases() {
    static const std::vector<SimCase> table = buildUndefined();
    return table;
}

} // namespace simtest
