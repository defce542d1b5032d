// The logical group: ANA, XRA, ORA, CMP and their immediate forms, the rotations, CMA, STC, CMC.
#include "tests/core/sim_cases.h"

namespace simtest {
namespace {

std::vector<SimCase> buildTable() {
    std::vector<SimCase> table = {
        {"ANA A: AC from bit 3",
         {0xA7},
         accumulator(0x08, 0x01),
         accumulator(0x08, 0x02, 0x101),
         {registerLoad("ANA A executed.", 8)}},
        {"ANA M shows the cell before the operation",
         {0xA6},
         state(0xF0, 0x00),
         state(0x40, 0x02, 0x101),
         {readLine(0x2040, 0x4D), memoryAccess("ANA M executed.", 0x2040, 0x4D),
          registerLoad("ANA M executed.  => [M] - [A] : ", 0x4D) + " <-- [ 40 ]"}},
        {"ANI 0 with bit 3 of a set: zero with AC",
         {0xE6, 0x00},
         accumulator(0x08, 0x00),
         accumulator(0x00, 0x2A, 0x102),
         {readLine(0x101, 0), registerLoad("original [A]: ", 8),
          registerLoad("ANI executed.  => [A] - val : ", 0)}},
        {"XRA A",
         {0xAF},
         accumulator(0x0A, 0x03),
         accumulator(0x00, 0x28, 0x101),
         {"XRA A executed. [A] <- [A]", display("8bit-8bit", 0, 0x0A)}},
        {"XRA M",
         {0xAE},
         state(0x4D, 0x00),
         state(0x00, 0x28, 0x101),
         {readLine(0x2040, 0x4D), "XRA M executed. [A] <- [A]", display("8bit-8bit", 0, 0x4D)}},
        {"XRI",
         {0xEE, 0xFF},
         accumulator(0x0F, 0x03),
         accumulator(0xF0, 0x88, 0x102),
         {readLine(0x101, 0xFF), "XRI executed. [A] <- [A]", display("8bit-8bit", 0xF0, 0x0F)}},
        {"ORA A",
         {0xB7},
         accumulator(0x00, 0x03),
         accumulator(0x00, 0x28, 0x101),
         {registerLoad("ORA A executed. A |=  itself.", 0)}},
        {"ORA M",
         {0xB6},
         state(0x00, 0x00),
         state(0x4D, 0x08, 0x101),
         {readLine(0x2040, 0x4D), memoryAccess("ORA M executed. A |=  memory value.", 0x2040, 0x4D),
          registerLoad("ORA M executed.", 0x4D)}},
        {"ORI",
         {0xF6, 0x0F},
         accumulator(0xF0, 0x03),
         accumulator(0xFF, 0x88, 0x102),
         {readLine(0x101, 0x0F), registerLoad("ORI executed. A |= val.", 0xFF) + " <-- [ f ]"}},
        {"CMP A",
         {0xBF},
         accumulator(0x0A, 0x01),
         accumulator(0x0A, 0x28, 0x101),
         {registerLoad("CMP A executed.", 0x0A)}},
        {"CMP M: a below the cell",
         {0xBE},
         withCells(state(0x01, 0x00), {{0x2040, 0x02}}),
         withCells(state(0x01, 0x8B, 0x101), {{0x2040, 0x02}}),
         {readLine(0x2040, 2), memoryAccess("CMP M executed.", 0x2040, 2),
          registerLoad("CMP M executed.", 2)}},
        {"CPI narrates at the memory level",
         {0xFE, 0x05},
         accumulator(0x03, 0x00),
         accumulator(0x03, 0x83, 0x102),
         {readLine(0x101, 5), memoryLoad("CPI executed.", 5)}},
        {"RLC: through the carry, carry clear",
         {0x07},
         accumulator(0x80, 0x00),
         accumulator(0x00, 0x01, 0x101),
         {registerLoad("RLC executed. [A]: ", 0)}},
        {"RLC: the old carry enters bit 0",
         {0x07},
         accumulator(0x01, 0xFF),
         accumulator(0x03, 0xFE, 0x101),
         {registerLoad("RLC executed. [A]: ", 3)}},
        {"RRC: the old carry enters bit 7",
         {0x0F},
         accumulator(0x01, 0x01),
         accumulator(0x80, 0x01, 0x101),
         {registerLoad("RRC executed. [A]: ", 0x80)}},
        {"RAL: bit 7 goes round and into the carry",
         {0x17},
         accumulator(0x80, 0x00),
         accumulator(0x01, 0x01, 0x101),
         {registerLoad("RAL executed. [A]: ", 1)}},
        {"RAR: bit 0 goes round and into the carry",
         {0x1F},
         accumulator(0x01, 0x00),
         accumulator(0x80, 0x01, 0x101),
         {registerLoad("RAR executed. [A]: ", 0x80)}},
        {"RAR clears the carry, other flags kept",
         {0x1F},
         accumulator(0x02, 0xFF),
         accumulator(0x01, 0xFE, 0x101),
         {registerLoad("RAR executed. [A]: ", 1)}},
        {"CMA changes no flag",
         {0x2F},
         accumulator(0x0F, 0xAA),
         accumulator(0xF0, 0xAA, 0x101),
         {registerLoad("CMA executed.  => [A] : ", 0xF0)}},
        {"STC",
         {0x37},
         accumulator(0, 0xAA),
         accumulator(0, 0xAB, 0x101),
         {registerLoad("STC executed. Carry flag set.", 0)}},
        {"CMC",
         {0x3F},
         accumulator(0, 0x01),
         accumulator(0, 0x00, 0x101),
         {registerLoad("CMC executed.", 0)}},
    };
    addFamily(table,
              {"ANA", 0xA0, 0x0F, 0x55, 0xF8, 0x08, 0x56, 0xF8, [](const std::string& r) {
                   return std::vector<std::string>{
                       registerLoad("ANA " + r + " executed.  => [" + r + "] - [A] : ", 0xF8) + " <-- [ 8 ]"};
               }});
    addFamily(table, {"XRA", 0xA8, 0xFF, 0x03, 0x0F, 0xF0, 0x88, 0x0F, [](const std::string& r) {
                          return std::vector<std::string>{"XRA " + r + " executed. [A] <- [A]",
                                                          display("8bit-8bit", 0xF0, 0xFF)};
                      }});
    addFamily(table, {"ORA", 0xB0, 0xF0, 0x03, 0x0F, 0xFF, 0x88, 0x0F, [](const std::string& r) {
                          return std::vector<std::string>{
                              registerLoad("ORA " + r + " executed. A |=  register " + r + ".", 0xFF) +
                              " <-- [ f ]"};
                      }});
    addFamily(table, {"CMP", 0xB8, 0x0A, 0x01, 0x0A, 0x0A, 0x28, 0x0A, [](const std::string& r) {
                          return std::vector<std::string>{registerLoad("CMP " + r + " executed.", 0x0A)};
                      }});
    return table;
}

TEST(SimLogical, EveryCaseOfTheTable) {
    runTable(logicalCases());
}

} // namespace

const std::vector<SimCase>& logicalCases() {
    static const std::vector<SimCase> table = buildTable();
    return table;
}

} // namespace simtest
