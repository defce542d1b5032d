// The engine's opcode grid against the instruction tables: every one of the 256 opcode values is
// run by at least one case, and each table runs only the opcodes the grid gives its group.
#include <algorithm>
#include <bitset>

#include "isa/opcode_grid.h"
#include "tests/core/sim_cases.h"

namespace simtest {
namespace {

struct GroupTable {
    std::vector<OpcodeGroup> groups;
    const std::vector<SimCase>& (*cases)();
};

// The ALU's rows (ADD ... CMP, ADI ... CPI) stand in the tables of the data sheet's arithmetic
// and logical groups.
const GroupTable TABLES[] = {
    {{OpcodeGroup::DATA_TRANSFER}, dataTransferCases},
    {{OpcodeGroup::ARITHMETIC, OpcodeGroup::ALU}, arithmeticCases},
    {{OpcodeGroup::LOGICAL, OpcodeGroup::ALU}, logicalCases},
    {{OpcodeGroup::BRANCH}, branchCases},
    {{OpcodeGroup::STACK_IO_CONTROL}, stackIoControlCases},
    {{OpcodeGroup::UNDEFINED}, undefinedOpcodeCases},
};

TEST(SimCoverage, TheTablesRunEveryOpcodeOfTheGrid) {
    std::bitset<256> covered;
    for (const GroupTable& table : TABLES)
        for (const SimCase& test : table.cases()) {
            const std::uint8_t opcode = test.program.at(0);
            covered.set(opcode);
            EXPECT_TRUE(std::ranges::find(table.groups, opcodeGroup(opcode)) != table.groups.end())
                << test.name << ": " << hex(opcode) << " is " << opcodeMnemonic(opcode) << " in the grid";
        }
    std::string missing;
    for (unsigned opcode = 0; opcode < 256; ++opcode)
        if (!covered.test(opcode)) missing += " " + hex(opcode);
    EXPECT_EQ(missing, "") << "opcode values no table runs";
}

TEST(SimCoverage, TheGridLeavesTheTenUndefinedValuesEmpty) {
    std::string undefined;
    for (unsigned opcode = 0; opcode < 256; ++opcode)
        if (opcodeMnemonic(static_cast<std::uint8_t>(opcode)).empty()) undefined += " " + hex(opcode);
    EXPECT_EQ(undefined, " 8 10 18 28 38 cb d9 dd ed fd");
}

// A few cells read against the data sheet's opcode map, one per group and the odd ones out.
TEST(SimCoverage, GridCellsNameTheDataSheetInstructions) {
    const std::pair<std::uint8_t, std::string_view> CELLS[] = {
        {0x00, "NOP"},   {0x36, "MVI M"}, {0x76, "HLT"},   {0x7E, "MOV A,M"}, {0x9E, "SBB M"},
        {0xBF, "CMP A"}, {0xC3, "JMP"},   {0xCD, "CALL"},  {0xE3, "XTHL"},    {0xF5, "PUSH PSW"},
        {0x20, "RIM"},   {0x30, "SIM"},   {0xFF, "RST 7"}, {0x27, "DAA"},     {0xEB, "XCHG"},
    };
    for (const auto& [opcode, mnemonic] : CELLS)
        EXPECT_EQ(opcodeMnemonic(opcode), mnemonic) << hex(opcode);
}

} // namespace
} // namespace simtest
