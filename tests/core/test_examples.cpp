// The programs of File > Examples (docs/examples): each assembles in both syntaxes and with either
// radix (they write every number the same way under all of them) and leaves its result where its
// comment says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/kestrin.h"

namespace {

struct ExampleResult {
    const char* file;
    std::uint16_t address;
    std::vector<std::uint8_t> bytes;
};

const ExampleResult RESULTS[] = {
    {"addition.asm", 0x2002, {0x00, 0x00}},            // the two bytes at 2000H are 0 until set
    {"add16.asm", 0x2000, {0x10, 0x11, 0x01}},         // 1234H + FEDCH = 1 1110H
    {"block_copy.asm", 0x3000, {0x11, 0x22, 0x33, 0}}, // the three bytes copied, and the zeros
    {"sorting.asm", 0x2000, {0x07, 0x12, 0x12, 0x35, 0x80, 0xF0}},
    {"bcd.asm", 0x2000, {0x83}},            // 38 + 45 = 83 in BCD
    {"stack_subroutine.asm", 0x2000, {49}}, // 7 x 7
};

TEST(Examples, EachRunsToItsResultInEverySyntaxAndRadix) {
    for (const ExampleResult& example : RESULTS) {
        for (const Syntax syntax : {Syntax::STANDARD, Syntax::EXTENDED}) {
            for (const NumberRadix radix : {NumberRadix::DECIMAL, NumberRadix::HEXADECIMAL}) {
                kestrin sim;
                sim.setNarration(false);
                sim.loadProgramFile(std::string(KESTRIN_SOURCE_DIR) + "/docs/examples/" + example.file, 0,
                                    syntax, radix);
                sim.setStart(sim.loadedProgram().startAddress, "memory.csv");
                for (int step = 0; step < 10000 && !sim.isHalted(); ++step)
                    sim.executeNext();
                sim.setNarration(true);
                ASSERT_TRUE(sim.isHalted()) << example.file;
                for (std::size_t i = 0; i < example.bytes.size(); ++i)
                    EXPECT_EQ(sim.memory()[example.address + i], example.bytes[i])
                        << example.file << " +" << i;
            }
        }
    }
}

} // namespace
