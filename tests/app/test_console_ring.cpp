// The Console panel's ring during a long run: between two frames Execute All writes far more lines
// than the ring keeps, and nobody reads them until the next frame.
#include <gtest/gtest.h>

#include <string>

#include "app/control/console_ring.h"

namespace {

TEST(ConsoleRing, ALongUnreadRunLeavesItsLastLinesWithTheLastInstructionMarked) {
    ConsoleRing ring;
    ring.write("before the run\n");
    ASSERT_EQ(ring.size(), 1u);
    // Three lines an instruction, one of them joined from a standard-error fragment: some 15 MB.
    constexpr int INSTRUCTIONS = 150000;
    for (int i = 0; i < INSTRUCTIONS; ++i) {
        const std::string n = std::to_string(i);
        ring.beginGroup(true);
        ring.write("Executing Opcode: " + n + " and some more text to make the line longer\n");
        ring.write("[REGISTER - Load] INR A executed. Register-value: [ " + n + " ]");
        ring.write(" <-- [ 1 ]\n");
        ring.write("done " + n + "\n");
    }
    EXPECT_EQ(ring.written(), 1u + 3u * INSTRUCTIONS);
    ASSERT_EQ(ring.size(), ConsoleRing::CAPACITY);
    const std::size_t last = ConsoleRing::CAPACITY - 1;
    // 10,000 lines: the last 3,333 instructions whole, and the last line of the one before.
    EXPECT_EQ(ring.line(0).text, "done " + std::to_string(INSTRUCTIONS - 3334));
    EXPECT_EQ(ring.line(last - 1).text, "[REGISTER - Load] INR A executed. Register-value: [ " +
                                            std::to_string(INSTRUCTIONS - 1) + " ] <-- [ 1 ]");
    EXPECT_EQ(ring.line(last).text, "done " + std::to_string(INSTRUCTIONS - 1));
    for (std::size_t i = last - 2; i <= last; ++i)
        EXPECT_TRUE(ring.isCurrentInstruction(ring.line(i))) << i;
    EXPECT_FALSE(ring.isCurrentInstruction(ring.line(last - 3)));
    EXPECT_FALSE(ring.isCurrentInstruction(ring.line(0)));

    // A Reset after it: no line is the current instruction's, and what follows joins the ring.
    ring.beginGroup(false);
    ring.write("[INFO] Reset\n");
    EXPECT_EQ(ring.line(last).text, "[INFO] Reset");
    EXPECT_FALSE(ring.isCurrentInstruction(ring.line(last)));
    EXPECT_FALSE(ring.isCurrentInstruction(ring.line(last - 1)));
}

} // namespace
