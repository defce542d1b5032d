// The arithmetic group: ADD, ADC, SUB, SBB and their immediate forms, INR, DCR, INX, DCX, DAD, DAA.
#include "tests/core/sim_cases.h"

namespace simtest {
namespace {

std::vector<SimCase> buildTable() {
    std::vector<SimCase> table = {
        {"ADD A: carry out and zero",
         {0x87},
         state(0x80, 0x00),
         state(0x00, 0x29, 0x101),
         {registerLoad("ADD A executed.", 0)}},
        {"ADD M: carry out, unused flag bits kept",
         {0x86},
         state(0xFF, 0x54),
         state(0x4C, 0x57, 0x101),
         {readLine(0x2040, 0x4D), memoryAccess("ADD M executed.", 0x2040, 0x4D),
          registerLoad("ADD M executed.", 0x4C) + " <-- [ 4d ]"}},
        {"ADC A with the carry in",
         {0x8F},
         state(0x80, 0x01),
         state(0x01, 0x01, 0x101),
         {"ADC A executed. A = 1"}},
        {"ADC M: ff plus carry leaves a, sets CY and not AC",
         {0x8E},
         withCells(state(0x0A, 0x01), {{0x2040, 0xFF}}),
         withCells(state(0x0A, 0x09, 0x101), {{0x2040, 0xFF}}),
         {readLine(0x2040, 0xFF), "ADC M executed. A = a"}},
        {"SUB A",
         {0x97},
         state(0x0A, 0x00),
         state(0x00, 0x28, 0x101),
         {registerLoad("Reg A: ", 0), registerLoad("SUB A executed. [A] <- [A]", 0) + " <-- [ a ]"}},
        {"SUB M reads the cell again to show it",
         {0x96},
         state(0x4E, 0x00),
         state(0x01, 0x00, 0x101),
         {readLine(0x2040, 0x4D), readLine(0x2040, 0x4D), registerLoad("Reg M: ", 0x4D),
          registerLoad("SUB M executed. [A] <- [A]", 0x01) + " <-- [ 4e ]"}},
        {"SBB A with the carry set",
         {0x9F},
         state(0x10, 0x01),
         state(0xFF, 0x8B, 0x101),
         {registerLoad("Reg A:", 0xFF),
          registerLoad("SBB A executed. [A] <- [A] - [A] - CY", 0xFF) + " <-- [ 10 ]"}},
        {"SBB M: ff and a borrow in subtract 0, leaving a and clearing CY",
         {0x9E},
         withCells(state(0x0A, 0x01), {{0x2040, 0xFF}}),
         withCells(state(0x0A, 0x08, 0x101), {{0x2040, 0xFF}}),
         {readLine(0x2040, 0xFF), registerLoad("Reg M:", 0xFF),
          registerLoad("SBB M executed. [A] <- [A] - [M] - CY", 0x0A) + " <-- [ a ]"}},
        {"ADI",
         {0xC6, 0x20},
         state(0x10, 0x00),
         state(0x30, 0x08, 0x102),
         {readLine(0x101, 0x20), "ADI executed. A = 30"}},
        {"ACI with the carry in",
         {0xCE, 0x20},
         state(0x10, 0x01),
         state(0x31, 0x00, 0x102),
         {readLine(0x101, 0x20), "ACI executed. A = 31"}},
        {"SUI with a borrow",
         {0xD6, 0x06},
         state(0x05, 0x00),
         state(0xFF, 0x8B, 0x102),
         {readLine(0x101, 0x06), registerLoad("Immediate Value ", 6),
          registerLoad("SUI executed. [A] <- [A]", 0xFF) + " <-- [ 5 ]"}},
        {"SBI with the carry in",
         {0xDE, 0x04},
         state(0x05, 0x01),
         state(0x00, 0x28, 0x102),
         {readLine(0x101, 0x04), registerLoad("Immediate Value:", 4),
          registerLoad("SBI executed. [A] <- [A] - value - CY", 0)}},
        {"INR M wraps to 0 and changes no flag",
         {0x34},
         withCells(state(0x0A, 0xFF), {{0x2040, 0xFF}}),
         withCells(state(0x0A, 0xFF, 0x101), {{0x2040, 0x00}}),
         {readLine(0x2040, 0xFF), writeLine(0x2040, 0), memoryAccess("INR M executed.", 0x2040, 0),
          registerLoad("INR M executed.", 0)}},
        {"DCR M wraps to ff: S and P",
         {0x35},
         withCells(state(0x0A, 0x00), {{0x2040, 0x00}}),
         withCells(state(0x0A, 0x88, 0x101), {{0x2040, 0xFF}}),
         {readLine(0x2040, 0), writeLine(0x2040, 0xFF), memoryAccess("DCR M executed.", 0x2040, 0xFF),
          registerLoad("DCR M executed.", 0xFF)}},
        {"INX B wraps to 0, no flag",
         {0x03},
         {.b = 0xFF, .c = 0xFF},
         {.pc = 0x101},
         {readLine(0, 0), memoryAccess("INX B: ", 0, 0)}},
        {"INX D",
         {0x13},
         {.d = 0x2F, .e = 0xFF, .memory = {{0x3000, 0x44}}},
         {.d = 0x30, .e = 0x00, .pc = 0x101},
         {readLine(0x3000, 0x44), memoryAccess("INX D: ", 0x3000, 0x44)}},
        {"INX H",
         {0x23},
         {.h = 0x20, .l = 0x40},
         {.h = 0x20, .l = 0x41, .pc = 0x101},
         {readLine(0x2041, 0), memoryAccess("INX H: ", 0x2041, 0)}},
        {"INX SP wraps and shows pc",
         {0x33},
         {.sp = 0xFFFF},
         {.sp = 0x0000, .pc = 0x101},
         {readLine(0, 0), memoryAccess("INX SP: ", 0, 0), memoryAccess("INX PC: ", 0x101, 0)}},
        {"DCX B to 0: Z and P",
         {0x0B},
         {.b = 0x00, .c = 0x01},
         {.flags = 0x28, .pc = 0x101},
         {readLine(0, 0), memoryAccess("DCX B: ", 0, 0)}},
        {"DCX D from 0: sixteen ones, S and P, Z cleared",
         {0x1B},
         {.flags = 0x20},
         {.d = 0xFF, .e = 0xFF, .flags = 0x88, .pc = 0x101},
         {readLine(0xFFFF, 0), memoryAccess("DCX D: ", 0xFFFF, 0)}},
        {"DCX H keeps AC and CY",
         {0x2B},
         {.h = 0x20, .l = 0x41, .flags = 0x03, .memory = {{0x2040, 0x4D}}},
         {.h = 0x20, .l = 0x40, .flags = 0x0B, .pc = 0x101},
         {readLine(0x2040, 0x4D), memoryAccess("DCX H: ", 0x2040, 0x4D)}},
        {"DCX SP",
         {0x3B},
         {.sp = 0x3001},
         {.flags = 0x08, .sp = 0x3000, .pc = 0x101},
         {readLine(0x3000, 0), memoryAccess("DCX SP: ", 0x3000, 0)}},
        {"DAD B carries out, Z untouched",
         {0x09},
         {.b = 0x00, .c = 0x01, .h = 0xFF, .l = 0xFF},
         {.b = 0x00, .c = 0x01, .flags = 0x01, .pc = 0x101},
         {"DAD B executed. [HL] <- [BC]", display("16bit-16bit", 0, 1)}},
        {"DAD D clears CY",
         {0x19},
         {.d = 0x02, .e = 0x34, .h = 0x10, .flags = 0x01},
         {.d = 0x02, .e = 0x34, .h = 0x12, .l = 0x34, .pc = 0x101},
         {"DAD D executed. [HL] <- [DE]", display("16bit-16bit", 0x1234, 0x0234)}},
        {"DAD H doubles hl",
         {0x29},
         {.h = 0x80, .l = 0x01},
         {.h = 0x00, .l = 0x02, .flags = 0x01, .pc = 0x101},
         {"DAD H executed. [HL] <- [HL]", display("16bit-16bit", 0x0002, 0x8001)}},
        {"DAD SP",
         {0x39},
         {.h = 0x80, .sp = 0x8000},
         {.flags = 0x01, .sp = 0x8000, .pc = 0x101},
         {"DAD SP executed.", display("16bit-16bit", 0x8000, 0)}},
        {"DAD SP without a carry out clears CY",
         {0x39},
         {.flags = 0x01, .sp = 0x0001},
         {.l = 0x01, .sp = 0x0001, .pc = 0x101},
         {"DAD SP executed.", display("16bit-16bit", 1, 0)}},
        {"DAA adjusts both nibbles",
         {0x27},
         {.a = 0x9B},
         {.a = 0x01, .flags = 0x03, .pc = 0x101},
         {registerLoad("DAA executed.", 1)}},
        {"DAA of fa drops the low step's carry",
         {0x27},
         {.a = 0xFA},
         {.a = 0x00, .flags = 0x2A, .pc = 0x101},
         {registerLoad("DAA executed.", 0)}},
    };
    addFamily(table, {"ADD", 0x80, 0x0F, 0x55, 0x01, 0x10, 0x56, 0x01, [](const std::string& r) {
                          return std::vector<std::string>{registerLoad("ADD " + r + " executed.", 0x10) +
                                                          " <-- [ 1 ]"};
                      }});
    addFamily(table, {"ADC", 0x88, 0x0F, 0x01, 0x01, 0x11, 0x0A, 0x01, [](const std::string& r) {
                          return std::vector<std::string>{"ADC " + r + " executed. A = 11"};
                      }});
    addFamily(table, {"SUB", 0x90, 0x10, 0x00, 0x01, 0x0F, 0x0A, 0x01, [](const std::string& r) {
                          return std::vector<std::string>{
                              registerLoad("Reg " + r + ": ", 1),
                              registerLoad("SUB " + r + " executed. [A] <- [A]", 0x0F) + " <-- [ 10 ]"};
                      }});
    addFamily(table, {"SBB", 0x98, 0x10, 0x01, 0x01, 0x0E, 0x02, 0x01, [](const std::string& r) {
                          return std::vector<std::string>{
                              registerLoad("Reg " + r + ":", 1),
                              registerLoad("SBB " + r + " executed. [A] <- [A] - [" + r + "] - CY", 0x0E) +
                                  " <-- [ 10 ]"};
                      }});
    // INR and DCR on the seven registers (A included: it holds the operand here, nothing else).
    for (char r : std::string(REGISTERS)) {
        Machine before = state(0x0A, 0xFF);
        registerOf(before, r) = 0xFF;
        Machine after = state(0x0A, 0xFF, 0x101);
        registerOf(after, r) = 0x00;
        const std::string inr = std::string("INR ") + r + " executed.";
        table.push_back({inr, {op(0x04 | codeOf(r) << 3)}, before, after, {registerLoad(inr, 0)}});

        Machine one = state(0x0A, 0x83);
        registerOf(one, r) = 0x01;
        Machine zero = state(0x0A, 0x2B, 0x101);
        registerOf(zero, r) = 0x00;
        const std::string dcr = std::string("DCR ") + r + " executed.";
        table.push_back({dcr, {op(0x05 | codeOf(r) << 3)}, one, zero, {registerLoad(dcr, 0)}});
    }
    return table;
}

TEST(SimArithmetic, EveryCaseOfTheTable) {
    runTable(arithmeticCases());
}

} // namespace

const std::vector<SimCase>& arithmeticCases() {
    static const std::vector<SimCase> table = buildTable();
    return table;
}

} // namespace simtest
