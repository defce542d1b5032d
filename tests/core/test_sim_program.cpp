// A whole program run step by step against its full narration transcript.
#include "tests/core/sim_cases.h"

namespace simtest {
namespace {

TEST(SimProgram, CountdownLoopTranscript) {
    StreamCapture capture;
    kestrin sim;
    const std::vector<std::uint8_t> program = {
        0x3E, 0x02,       // 0000 MVI A, 2
        0x3D,             // 0002 loop: DCR A
        0xC2, 0x02, 0x00, // 0003 JNZ loop
        0x76,             // 0006 HLT
    };
    for (std::size_t i = 0; i < program.size(); ++i)
        sim.memory()[i] = program[i];
    for (int step = 0; step < 20 && !sim.isHalted(); ++step) // bounded, so a fault cannot hang the test
        sim.executeNext();

    EXPECT_EQ(sim.a, 0);
    EXPECT_EQ(sim.flags, FLAG_Z | FLAG_P);
    EXPECT_EQ(sim.pc, 7);
    // One pass of the loop: DCR A, then JNZ reading its address high byte first; the jump's own
    // line ends it.
    const auto loopPass = [](const std::string& jump) {
        return std::vector<std::string>{
            readLine(2, 0x3D), "Executing Opcode: 3d", "",  readLine(3, 0xC2), "Executing Opcode: c2",
            readLine(5, 0),    readLine(4, 2),         jump};
    };
    std::vector<std::string> expected = {readLine(0, 0x3E), "Executing Opcode: 3e", readLine(1, 2), ""};
    for (const std::string& jump : {memoryAccess("JNZ executed. Jump taken.", 2, 0),
                                    std::string("[INFO] JNZ executed. Jump not taken.")}) {
        const std::vector<std::string> pass = loopPass(jump);
        expected.insert(expected.end(), pass.begin(), pass.end());
    }
    expected.insert(expected.end(), {"", readLine(6, 0x76), "Executing Opcode: 76", "[INFO] HLT"});
    expectLines(capture.stdoutLines(), expected);
    EXPECT_EQ(capture.stderrText(), registerLoad("MVI A", 2) + registerLoad("DCR A executed.", 1) +
                                        registerLoad("DCR A executed.", 0));
}

// Every kind of instruction once: registers, memory, the stack, a call and return, a loop, IN
// from the unconnected port, DAA and the rotations.
const std::vector<std::uint8_t> EVERY_KIND = {
    0x31, 0x00, 0x30,       // 0000 LXI SP, 3000h
    0x21, 0x00, 0x20,       // 0003 LXI H, 2000h
    0x0E, 0x05,             // 0006 MVI C, 5
    0x3E, 0x19,             // 0008 MVI A, 19h
    0xC6, 0x28,             // 000A loop: ADI 28h
    0x27,                   // 000C DAA
    0x77,                   // 000D MOV M, A
    0x23,                   // 000E INX H
    0x07,                   // 000F RLC
    0x1F,                   // 0010 RAR
    0xCD, 0x20, 0x00,       // 0011 CALL 0020h
    0x0D,                   // 0014 DCR C
    0xC2, 0x0A, 0x00,       // 0015 JNZ loop
    0xDB, 0x01,             // 0018 IN 1
    0x76,                   // 001A HLT
    0,    0,    0,    0, 0, // 001B
    0xC5,                   // 0020 PUSH B
    0xE3,                   // 0021 XTHL
    0xE3,                   // 0022 XTHL
    0xD1,                   // 0023 POP D
    0x96,                   // 0024 SUB M
    0x9E,                   // 0025 SBB M
    0xC9,                   // 0026 RET
};

struct Finish {
    std::vector<std::uint8_t> memory;
    std::string registers;
    std::string out, err;
};

// How the program is run: step by step, narrated or quiet, or quiet in one run of instructions
// (the engine's bare path where the rules allow it).
enum class Steps { NARRATED, QUIET, QUIET_RUN };

Finish runToHalt(CpuRules rules, Steps steps) {
    const bool narrate = steps == Steps::NARRATED;
    StreamCapture capture;
    Finish finish;
    {
        kestrin sim;
        sim.setRules(rules);
        sim.setNarration(narrate);
        for (std::size_t i = 0; i < EVERY_KIND.size(); ++i)
            sim.memory()[i] = EVERY_KIND[i];
        if (steps == Steps::QUIET_RUN) EXPECT_LT(sim.run(500).steps, 500u);
        for (int step = 0; step < 500 && !sim.isHalted(); ++step)
            sim.executeNext();
        sim.setNarration(true);
        finish.memory.assign(&sim.memory()[0], &sim.memory()[0] + Memory::SIZE);
        for (unsigned value : {unsigned{sim.a}, unsigned{sim.b}, unsigned{sim.c}, unsigned{sim.d},
                               unsigned{sim.e}, unsigned{sim.h}, unsigned{sim.l}, unsigned{sim.flags},
                               unsigned{sim.pc}, unsigned{sim.sp.get()}, unsigned{sim.isHalted()}})
            finish.registers += hex(value) + " ";
        finish.registers += "T" + std::to_string(sim.tStates()) + " note " + hex(sim.flagNote().opcode) +
                            " " + hex(static_cast<unsigned>(sim.flagNote().rule)) + " writes";
        for (std::uint16_t address : sim.lastWrites())
            finish.registers += " " + hex(address);
        finish.registers += " halted " + std::to_string(sim.isHalted());
    }
    finish.out = capture.stdoutText();
    finish.err = capture.stderrText();
    return finish;
}

// The narration switch, and a quiet run of instructions instead of single steps, change what is
// written and nothing else: registers, memory, T-states, the flag note and the last writes agree.
TEST(SimProgram, QuietAndNarratedRunsEndInTheSameState) {
    for (CpuRules rules : {CpuRules::KESTRIN, CpuRules::INTEL_8085, CpuRules::INTEL_8080}) {
        const Finish narrated = runToHalt(rules, Steps::NARRATED);
        EXPECT_NE(narrated.registers.find("halted 1"), std::string::npos);
        EXPECT_GT(narrated.out.size(), 5000u);
        EXPECT_NE(narrated.out.find("[ERROR] Port not connected."), std::string::npos);
        for (Steps quietly : {Steps::QUIET, Steps::QUIET_RUN}) {
            const Finish quiet = runToHalt(rules, quietly);
            EXPECT_EQ(quiet.registers, narrated.registers);
            EXPECT_TRUE(quiet.memory == narrated.memory);
            EXPECT_EQ(quiet.out, "");
            EXPECT_EQ(quiet.err, "kestrin instance deconstructed\n");
        }
    }
}

} // namespace
} // namespace simtest
