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
    expectLines(capture.stdoutLines(), {
                                           readLine(0, 0x3E),
                                           "Executing Opcode: 3e",
                                           readLine(1, 2),
                                           "",
                                           readLine(2, 0x3D),
                                           "Executing Opcode: 3d",
                                           "",
                                           readLine(3, 0xC2),
                                           "Executing Opcode: c2",
                                           readLine(5, 0),
                                           readLine(4, 2),
                                           memoryAccess("JNZ executed. Jump taken.", 2, 0),
                                           readLine(2, 0x3D),
                                           "Executing Opcode: 3d",
                                           "",
                                           readLine(3, 0xC2),
                                           "Executing Opcode: c2",
                                           readLine(5, 0),
                                           readLine(4, 2),
                                           "[INFO] JNZ executed. Jump not taken.",
                                           "",
                                           readLine(6, 0x76),
                                           "Executing Opcode: 76",
                                           "[INFO] HLT",
                                       });
    EXPECT_EQ(capture.stderrText(), registerLoad("MVI A", 2) + registerLoad("DCR A executed.", 1) +
                                        registerLoad("DCR A executed.", 0));
}

} // namespace
} // namespace simtest
