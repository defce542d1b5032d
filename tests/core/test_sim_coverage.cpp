// Every one of the 256 opcode values is run by at least one case of the instruction tables.
#include <bitset>

#include "tests/core/sim_cases.h"

namespace simtest {
namespace {

TEST(SimCoverage, TheTablesRunEveryOpcodeValue) {
    std::bitset<256> covered;
    for (const auto* table : {&dataTransferCases(), &arithmeticCases(), &logicalCases(), &branchCases(),
                              &stackIoControlCases(), &undefinedOpcodeCases()})
        for (const SimCase& test : *table)
            covered.set(test.program.at(0));
    std::string missing;
    for (unsigned opcode = 0; opcode < 256; ++opcode)
        if (!covered.test(opcode)) missing += " " + hex(opcode);
    EXPECT_EQ(missing, "") << "opcode values no table runs";
}

} // namespace
} // namespace simtest
