// The data-transfer group: MOV, MVI, LXI, LDA, STA, LHLD, SHLD, LDAX, STAX, XCHG.
#include "tests/core/sim_cases.h"

namespace simtest {
namespace {

void addMoves(std::vector<SimCase>& table) {
    const Machine start = withRegisters({.memory = {{0x2040, 0x4D}}});
    for (char to : std::string(REGISTERS))
        for (char from : std::string(REGISTERS)) {
            // MOV r1, r2
            const std::string text = std::string("MOV ") + to + ", " + from;
            Machine after = start;
            registerOf(after, to) = registerOf(after, from);
            after.pc += 1;
            const std::uint8_t value = registerOf(after, to);
            table.push_back({text,
                             {op(0x40 | codeOf(to) << 3 | codeOf(from))},
                             start,
                             after,
                             {registerLoad(text, value) + extraPart(value)}});
        }
    for (char r : std::string(REGISTERS)) {
        // MOV r, M
        Machine loaded = start;
        registerOf(loaded, r) = 0x4D;
        loaded.pc += 1;
        const std::string toText = std::string("MOV ") + r + ", M";
        table.push_back({toText,
                         {op(0x46 | codeOf(r) << 3)},
                         start,
                         loaded,
                         {readLine(0x2040, 0x4D), registerLoad(toText, 0x4D) + " <-- [ 4d ]"}});
        // MOV M, r
        Machine stored = start;
        const std::uint8_t value = registerOf(stored, r);
        stored.memory = {{0x2040, value}};
        stored.pc += 1;
        const std::string fromText = std::string("MOV M, ") + r;
        table.push_back({fromText,
                         {op(0x70 | codeOf(r))},
                         start,
                         stored,
                         {writeLine(0x2040, value), memoryLoad(fromText, value) + extraPart(value)}});
        // MVI r, 99h
        Machine immediate = start;
        registerOf(immediate, r) = 0x99;
        immediate.pc += 2;
        const std::string mviText = std::string("MVI ") + r;
        table.push_back({mviText,
                         {op(0x06 | codeOf(r) << 3), 0x99},
                         start,
                         immediate,
                         {readLine(0x101, 0x99), registerLoad(mviText, 0x99)}});
    }
}

std::vector<SimCase> buildTable() {
    const Machine regs = withRegisters({});
    std::vector<SimCase> table = {
        {"MVI M: written before pc passes the operand, then read back",
         {0x36, 0x77},
         regs,
         withRegisters({.pc = 0x102, .memory = {{0x2040, 0x77}}}),
         {readLine(0x101, 0x77), writeLine(0x2040, 0x77), readLine(0x2040, 0x77),
          memoryAccess("MVI M: ", 0x2040, 0x77)}},
        {"MOV M, A with a zero value shows no extra part",
         {0x77},
         {.h = 0x00, .l = 0xFF, .memory = {{0x00FF, 0x12}}},
         {.h = 0x00, .l = 0xFF, .pc = 0x101, .memory = {{0x00FF, 0}}},
         {writeLine(0xFF, 0), memoryLoad("MOV M, A", 0)}},
        {"LXI B: low byte read first, then the cell at the new pair",
         {0x01, 0x34, 0x12},
         {.pc = 0x1000, .memory = {{0x1234, 0x56}}},
         {.b = 0x12, .c = 0x34, .pc = 0x1003},
         {readLine(0x1001, 0x34), readLine(0x1002, 0x12), readLine(0x1234, 0x56),
          memoryAccess("LXI B: ", 0x1234, 0x56)}},
        {"LXI D",
         {0x11, 0x00, 0x30},
         {},
         {.d = 0x30, .e = 0x00, .pc = 0x103},
         {readLine(0x101, 0), readLine(0x102, 0x30), readLine(0x3000, 0),
          memoryAccess("LXI D: ", 0x3000, 0)}},
        {"LXI H",
         {0x21, 0xFF, 0xFF},
         {},
         {.h = 0xFF, .l = 0xFF, .pc = 0x103},
         {readLine(0x101, 0xFF), readLine(0x102, 0xFF), readLine(0xFFFF, 0),
          memoryAccess("LXI H: ", 0xFFFF, 0)}},
        {"LXI SP: high byte read first",
         {0x31, 0x00, 0x24},
         {.memory = {{0x2400, 0x11}}},
         {.sp = 0x2400, .pc = 0x103},
         {readLine(0x102, 0x24), readLine(0x101, 0), readLine(0x2400, 0x11),
          "LXI SP executed. [SP] - [[SP]]: ", display("16bit-8bit", 0x2400, 0x11)}},
        {"LDA: operand reads narrated high byte first",
         {0x3A, 0x50, 0x20},
         {.pc = 0x1000, .memory = {{0x2050, 0x3C}}},
         {.a = 0x3C, .pc = 0x1003},
         {readLine(0x1002, 0x20), readLine(0x1001, 0x50), readLine(0x2050, 0x3C),
          registerLoad("LDA executed. Loaded value into accumulator.", 0x3C)}},
        {"STA",
         {0x32, 0x00, 0x20},
         regs,
         withRegisters({.pc = 0x103, .memory = {{0x2000, 0x0A}}}),
         {readLine(0x102, 0x20), readLine(0x101, 0), writeLine(0x2000, 0x0A),
          memoryAccess("STA executed. [ADDR] : ", 0x2000, 0x0A)}},
        {"LHLD",
         {0x2A, 0x00, 0x30},
         {.memory = {{0x3000, 0x34}, {0x3001, 0x12}}},
         {.h = 0x12, .l = 0x34, .pc = 0x103},
         {readLine(0x102, 0x30), readLine(0x101, 0), readLine(0x3000, 0x34), readLine(0x3001, 0x12),
          registerLoad("LHLD executed. Loaded values into H and L registers.", 0x12) + " <-- [ 34 ]"}},
        {"LHLD at ffff takes h from address 0",
         {0x2A, 0xFF, 0xFF},
         {.memory = {{0xFFFF, 0x34}, {0x0000, 0x12}}},
         {.h = 0x12, .l = 0x34, .pc = 0x103},
         {readLine(0x102, 0xFF), readLine(0x101, 0xFF), readLine(0xFFFF, 0x34), readLine(0, 0x12),
          registerLoad("LHLD executed. Loaded values into H and L registers.", 0x12) + " <-- [ 34 ]"}},
        {"SHLD ffff wraps to address 0 for h",
         {0x22, 0xFF, 0xFF},
         regs,
         withRegisters({.pc = 0x103, .memory = {{0xFFFF, 0x40}, {0x0000, 0x20}}}),
         {readLine(0x102, 0xFF), readLine(0x101, 0xFF), writeLine(0xFFFF, 0x40), writeLine(0, 0x20),
          "SHLD executed.", display("16bit-8bit", 0xFFFF, 0x40), "", display("16bit-8bit", 0, 0x20)}},
        {"LDAX B",
         {0x0A},
         withRegisters({.memory = {{0x0B0C, 0x5E}}}),
         withCells(state(0x5E, 0x00, 0x101), {}),
         {readLine(0x0B0C, 0x5E), registerLoad("LDAX B executed. Loaded value into accumulator.", 0x5E)}},
        {"LDAX D",
         {0x1A},
         regs,
         withCells(state(0, 0x00, 0x101), {}),
         {readLine(0x0D0E, 0), registerLoad("LDAX D executed. Loaded value into accumulator.", 0)}},
        {"STAX B",
         {0x02},
         regs,
         withRegisters({.pc = 0x101, .memory = {{0x0B0C, 0x0A}}}),
         {writeLine(0x0B0C, 0x0A), memoryAccess("STAX B executed. [BC] : ", 0x0B0C, 0x0A)}},
        {"STAX D",
         {0x12},
         regs,
         withRegisters({.pc = 0x101, .memory = {{0x0D0E, 0x0A}}}),
         {writeLine(0x0D0E, 0x0A), memoryAccess("STAX D executed. [DE] : ", 0x0D0E, 0x0A)}},
        {"XCHG",
         {0xEB},
         regs,
         [] {
             Machine m = withRegisters({.pc = 0x101});
             m.h = 0x0D;
             m.l = 0x0E;
             m.d = 0x20;
             m.e = 0x40;
             return m;
         }(),
         {"XCHG executed. [HL] <-> [DE]", display("16bit-16bit", 0x0D0E, 0x2040)}},
    };
    addMoves(table);
    return table;
}

TEST(SimDataTransfer, EveryCaseOfTheTable) {
    runTable(dataTransferCases());
}

TEST(SimDataTransfer, NoFlagChanges) {
    // Every data-transfer case above keeps flags 0; the same instructions keep a full flags byte too.
    for (SimCase test : dataTransferCases()) {
        test.before.flags = 0xFF;
        test.after.flags = 0xFF;
        runCase(test);
    }
}

} // namespace

const std::vector<SimCase>& dataTransferCases() {
    static const std::vector<SimCase> table = buildTable();
    return table;
}

} // namespace simtest
