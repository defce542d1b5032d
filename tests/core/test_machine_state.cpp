#include <gtest/gtest.h>

#include "sim/kestrin.h"
#include "tests/stream_capture.h"

namespace {

void expectInitialRegisters(const kestrin& sim) {
    EXPECT_EQ(sim.a, 0);
    EXPECT_EQ(sim.b, 0);
    EXPECT_EQ(sim.c, 0);
    EXPECT_EQ(sim.d, 0);
    EXPECT_EQ(sim.e, 0);
    EXPECT_EQ(sim.h, 0);
    EXPECT_EQ(sim.l, 0);
    EXPECT_EQ(sim.bc.get(), 0);
    EXPECT_EQ(sim.de.get(), 0);
    EXPECT_EQ(sim.hl.get(), 0);
    EXPECT_EQ(sim.pc, 0);
    EXPECT_EQ(sim.sp.get(), 0xFFFF);
    EXPECT_EQ(sim.flags, 0);
    EXPECT_FALSE(sim.isHalted());
}

TEST(MachineState, ConstructionIsSilentAndZeroed) {
    StreamCapture capture;
    {
        kestrin sim;
        expectInitialRegisters(sim);
        EXPECT_EQ(sim.interruptsEnabled, 0);
        EXPECT_EQ(sim.interruptMask.get(), 0);
        EXPECT_EQ(sim.io.name, "New Port");
        EXPECT_FALSE(sim.io.connected);
        ASSERT_EQ(sim.memory().size(), 65536u);
        for (std::size_t i = 0; i < sim.memory().size(); ++i)
            ASSERT_EQ(sim.memory()[i], 0) << i;
        EXPECT_EQ(capture.stdoutText(), "");
        EXPECT_EQ(capture.stderrText(), "");
    }
    // Destruction writes exactly the farewell line.
    EXPECT_EQ(capture.stdoutText(), "");
    EXPECT_EQ(capture.stderrText(), "kestrin instance deconstructed\n");
}

TEST(MachineState, RegisterPairsAliasTheirRegisters) {
    kestrin sim;
    sim.hl.set(0x1234);
    EXPECT_EQ(sim.h, 0x12);
    EXPECT_EQ(sim.l, 0x34);
    sim.l = 0xFF;
    EXPECT_EQ(sim.hl.get(), 0x12FF);
    sim.b = 0xAB;
    sim.c = 0xCD;
    EXPECT_EQ(sim.bc.get(), 0xABCD);
    sim.de.set(0xFFFF);
    EXPECT_EQ(sim.d, 0xFF);
    EXPECT_EQ(sim.e, 0xFF);
    EXPECT_EQ(sim.hl.get(), 0x12FF) << "pairs are independent";
}

TEST(MachineState, StackPointerWrapsOnPushAndPop) {
    StreamCapture capture;
    Memory memory;
    StackPointer sp;
    EXPECT_EQ(sp.get(), 0);
    sp.push(memory, 0x5A);
    EXPECT_EQ(sp.get(), 0xFFFF);
    EXPECT_EQ(memory[0xFFFF], 0x5A);
    EXPECT_EQ(sp.pop(memory), 0x5A);
    EXPECT_EQ(sp.get(), 0);
    EXPECT_EQ(capture.stdoutLines(),
              (std::vector<std::string>{"Memory{ffff} = 5a", "Reading Memory[ffff]: 5a"}));

    sp = 0xFFFF;
    EXPECT_EQ(sp++, 0xFFFF);
    EXPECT_EQ(sp.get(), 0);
    EXPECT_EQ(sp--, 0);
    EXPECT_EQ(sp.get(), 0xFFFF);
    EXPECT_EQ((--sp).get(), 0xFFFE);
}

TEST(MachineState, NarratedMemoryAccess) {
    StreamCapture capture;
    Memory memory;
    memory.write(0x2000, 62);
    memory.write(0, 0);
    EXPECT_EQ(memory.read(0x2000), 62);
    EXPECT_EQ(capture.stdoutLines(),
              (std::vector<std::string>{"Memory{2000} = 3e", "Memory{0} = 0", "Reading Memory[2000]: 3e"}));
    EXPECT_EQ(capture.stderrText(), "");
    // Plain access narrates nothing.
    capture.clear();
    memory[5] = 7;
    EXPECT_EQ(memory[5], 7);
    EXPECT_EQ(capture.stdoutText(), "");
}

// Every part of the processor away from its initial value.
void setEveryPart(kestrin& sim) {
    sim.a = 1;
    sim.hl.set(0x1234);
    sim.bc.set(0x5678);
    sim.de.set(0x9ABC);
    sim.pc = 0x100;
    sim.sp = 0x2000;
    sim.flags = 0xFF;
    sim.halted = true;
    sim.interruptsEnabled = 1;
    sim.interruptMask.set(0x0F);
}

TEST(MachineState, ResetKeepsMemoryAndClearsInterruptState) {
    StreamCapture capture;
    kestrin sim;
    setEveryPart(sim);
    sim.memory()[0x10] = 0x76;
    sim.reset();
    expectInitialRegisters(sim);
    EXPECT_EQ(sim.interruptsEnabled, 0); // RESET IN clears IE
    EXPECT_EQ(sim.interruptMask.get(), 0x00);
    EXPECT_EQ(sim.memory()[0x10], 0x76);
    EXPECT_EQ(capture.stdoutText(), "");
}

// The register values are a plain copy: taken from one machine and assigned to another, the two
// agree through the pairs as well, and a change of any one part makes them differ.
TEST(MachineState, RegisterValuesCopyTheWholeProcessorState) {
    kestrin sim;
    setEveryPart(sim);
    const RegisterValues values = sim.values();
    EXPECT_EQ(
        values,
        (RegisterValues{0x01, 0x56, 0x78, 0x9A, 0xBC, 0x12, 0x34, 0xFF, 0x2000, 0x0100, 1, 0x0F, true, {}}));

    kestrin twin;
    twin.assign(values);
    EXPECT_EQ(twin.values(), values);
    EXPECT_EQ(twin.hl.get(), 0x1234);
    EXPECT_TRUE(twin.isHalted());
    twin.interruptMask.set(0x0E);
    EXPECT_NE(twin.values(), values);
}

TEST(MachineState, ExecuteNextOnEmptyMemoryRunsANop) {
    StreamCapture capture;
    kestrin sim;
    sim.executeNext();
    EXPECT_EQ(sim.pc, 1);
    const std::vector<std::string> lines = capture.stdoutLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Reading Memory[0]: 0");
    EXPECT_EQ(lines[1], "Executing Opcode: 0");
}

TEST(MachineState, OperationsNarrateTheirInformationLines) {
    StreamCapture capture;
    kestrin sim;
    sim.insertData("memory.csv");
    sim.setStart(0x40, "memory.csv");
    EXPECT_EQ(sim.pc, 0x40);
    EXPECT_EQ(sim.memoryFile, "memory.csv");
    EXPECT_EQ(capture.stdoutText(),
              "[INFO] Insert data in Memory ...\n\n[INFO] Executing Program from Main Memory ...\n\n");
}

} // namespace
