// The trainer kits: board files, ROM, and Kestrin's monitor's entry points as kit programs call
// them, each with its contract (what it shows, which registers it leaves alone).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/kit.h"
#include "sim/kestrin.h"
#include "tests/stream_capture.h"

namespace {

Kit fitted(kestrin& machine, const std::string& name) {
    std::string error;
    const auto board = findBoard(name, error);
    EXPECT_TRUE(board) << error;
    auto kit = fitBoard(machine, *board, error);
    EXPECT_TRUE(kit) << error;
    return *kit;
}

// Assembles source (extended syntax) at the board's user RAM and runs it as GO would, until its
// RST 1 returns to the monitor.
void runOnKit(kestrin& machine, const Kit& kit, const std::vector<std::string>& source) {
    machine.setNarration(false);
    machine.loadProgramLines(source, kit.board.userRam, Syntax::EXTENDED);
    kit.startProgram(machine, kit.board.userRam);
    machine.setStopAtRestart(1);
    for (int step = 0; step < 200000 && !machine.isHalted(); ++step)
        machine.executeNext();
    EXPECT_EQ(machine.endedAtRestart, std::uint8_t{1});
}

TEST(KitMonitor, EntryPointsKeepTheirContracts) {
    // Each program loads every register with something, calls one entry point and stops.
    const std::vector<std::string> loadAll = {"LXI B,0BBCCH", "LXI D,0DDEEH", "LXI H,1234H", "MVI A,42H"};
    struct Row {
        const char* name;
        std::vector<std::string> calls;
        const char* display;
        std::uint8_t a;
        std::uint16_t de;
    };
    const std::vector<Row> rows = {
        {"0362H shows HL in the address field and changes no register",
         {"CALL 0362H"},
         "DISPLAY 1234   ",
         0x42,
         0xDDEE},
        {"036EH shows A in the data field and changes no register",
         {"CALL 036EH"},
         "DISPLAY ?    42",
         0x42,
         0xDDEE},
        {"UPDAD (0380H) shows the CURAD cell",
         {"SHLD 0FFECH", "LXI H,0", "CALL 0380H", "LXI H,1234H"},
         "DISPLAY 1234   ",
         0x42,
         0xDDEE},
        {"UPDDT (0383H) shows the CURDT cell",
         {"STA 0FFEEH", "XRA A", "CALL 0383H", "MVI A,42H"},
         "DISPLAY ?    42",
         0x42,
         0xDDEE},
        {"CLEAR (0386H) blanks every digit", {"CALL 0362H", "CALL 0386H"}, "DISPLAY        ", 0x42, 0xDDEE},
        {"OUTMSG (0389H) shows six character codes",
         {"LXI H,MSG", "CALL 0389H", "LXI H,1234H", "RST 1", "MSG: DB 0AH,0BH,10H,0CH,0DH,0EH"},
         "DISPLAY AB C DE",
         0x42,
         0xDDEE},
        {"DELAY (05F1H) counts DE down to 0 and changes A",
         {"LXI D,0010H", "CALL 05F1H"},
         "DISPLAY ?      ",
         0x00,
         0x0000},
    };
    for (const Row& row : rows) {
        kestrin machine;
        const Kit kit = fitted(machine, "kit");
        std::vector<std::string> source = loadAll;
        source.insert(source.end(), row.calls.begin(), row.calls.end());
        source.push_back("RST 1");
        runOnKit(machine, kit, source);
        EXPECT_EQ(kit.displayLine(), row.display) << row.name;
        EXPECT_EQ(machine.a, row.a) << row.name;
        EXPECT_EQ(machine.bc.get(), 0xBBCC) << row.name;
        EXPECT_EQ(machine.de.get(), row.de) << row.name;
        EXPECT_EQ(machine.hl.get(), 0x1234) << row.name;
        EXPECT_EQ(machine.sp.get(), 0xFFC0) << row.name << ": the stack as GO left it";
    }
}

// Read a key (02E7H) returns the key's code in A: 00H-0FH for the hex keys, 10H and up for the
// command keys.
TEST(KitMonitor, ReadKeyReturnsTheKeysCode) {
    for (const auto& [word, code] :
         std::vector<std::pair<const char*, std::uint8_t>>{{"7", 0x07}, {"NEXT", 0x11}}) {
        kestrin machine;
        const Kit kit = fitted(machine, "kit");
        machine.setNarration(false);
        machine.loadProgramLines({"CALL 02E7H", "RST 1"}, 0x2000, Syntax::EXTENDED);
        kit.startProgram(machine, 0x2000);
        kit.press(machine, *padKeyNamed(word));
        machine.setStopAtRestart(1);
        for (int step = 0; step < 1000 && !machine.isHalted(); ++step)
            machine.executeNext();
        EXPECT_EQ(machine.a, code) << word;
    }
}

// A program from a lab record, run on both boards: a count from 00 shown in the data field, with
// the address field showing where the count is kept.
TEST(KitMonitor, ALabProgramRunsOnBothBoards) {
    for (const char* board : {"kit", "lab"}) {
        kestrin machine;
        const Kit kit = fitted(machine, board);
        const std::uint16_t cell = kit.board.userRam + 0x50;
        runOnKit(machine, kit,
                 {"LXI H," + std::to_string(cell), "MVI M,0", "MVI C,5", "LOOP: INR M", "MOV A,M",
                  "CALL 036EH", "CALL 0362H", "LXI D,2", "CALL 05F1H", "DCR C", "JNZ LOOP", "RST 1"});
        char expected[32];
        std::snprintf(expected, sizeof expected, "DISPLAY %04X 05", cell);
        EXPECT_EQ(kit.displayLine(), expected) << board;
    }
}

// RST 1 without a stop: the monitor saves the registers, shows PC and A, and EXAM REG shows them.
TEST(KitMonitor, Rst1ReturnsToTheMonitorWhichKeepsTheRegisters) {
    kestrin machine;
    const Kit kit = fitted(machine, "kit");
    machine.setNarration(false);
    machine.loadProgramLines({"MVI A,5AH", "MVI B,0B7H", "RST 1"}, 0x2000, Syntax::EXTENDED);
    kit.startProgram(machine, 0x2000);
    for (const char* word : {"EXREG", "B"})
        kit.press(machine, *padKeyNamed(word));
    for (int step = 0; step < 5000; ++step)
        machine.executeNext();
    EXPECT_EQ(kit.displayLine(), "DISPLAY    B B7");
}

TEST(Rom, WritesAreRefusedAndNarratedOrIgnored) {
    for (const auto policy : {Memory::RomWrites::REFUSED, Memory::RomWrites::IGNORED}) {
        Memory memory;
        memory[0x0100] = 0x11;
        memory.mapRom(0x0000, 0x0800, policy);
        StreamCapture capture;
        console::setNarrating(true);
        memory.write(0x0100, 0x3E);
        memory.write(0x0800, 0x3E);
        EXPECT_EQ(memory[0x0100], 0x11);
        EXPECT_EQ(memory[0x0800], 0x3E);
        const std::string refused =
            policy == Memory::RomWrites::REFUSED ? "Memory{100} = 3e refused: ROM\n" : "";
        EXPECT_EQ(capture.stdoutText(), refused + "Memory{800} = 3e\n");
        EXPECT_TRUE(memory.isRom(0x07FF));
        EXPECT_FALSE(memory.isRom(0x0800));
    }
}

TEST(BoardFile, MistakesAreToldWithTheirPlace) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"clock = 0", "b.toml:1:9: clock must be above 0 Hz"},
        {"user_ram = 0x10000", "b.toml:1:12: user_ram must be a whole number from 0 to 65535"},
        {"colour = 1", "b.toml:1:10: unknown key \"colour\""},
        {"[[rom]]\nstart = 0x100\nend = 0x50", "b.toml:1:1: rom: end is before start"},
        {"[[rom]]\nstart = 0\nend = 0x7FF\nwrites = \"no\"",
         "b.toml:4:10: writes is \"refuse\" (narrated) or \"ignore\" (silent), not \"no\""},
        {"devices = [\"8279\"]",
         "b.toml:1:12: a device is written KIND@ADDRESS[,option=value...], e.g. 8255@40: \"8279\""},
        {"user_ram = 0x100\n[[rom]]\nstart = 0\nend = 0x7FF", "b.toml:1:1: user_ram lies in ROM"},
        {"stop_rst = 9", "b.toml:1:12: stop_rst must be a whole number from 0 to 7"},
        {"name = ", "b.toml:1:8: "},
    };
    for (const auto& [text, message] : cases) {
        std::string error;
        EXPECT_FALSE(parseBoard(text, "b.toml", error)) << text;
        EXPECT_EQ(error.substr(0, message.size()), message) << text;
    }
}

TEST(BoardFile, DevicesAsTextsOrTablesAreTheSame) {
    std::string error;
    const auto asText = parseBoard("devices = [\"8279@1800,memory,select=8,irq=5.5\"]", "a", error);
    const auto asTable = parseBoard("[[device]]\nkind = \"8279\"\naddress = 0x1800\noptions = { memory = "
                                    "true, select = 8, irq = \"5.5\" }",
                                    "b", error);
    ASSERT_TRUE(asText && asTable) << error;
    EXPECT_EQ(asText->devices, asTable->devices);
    kestrin machine;
    Board bad = *asText;
    bad.devices[0].options.push_back({"colour", "red"});
    EXPECT_FALSE(fitBoard(machine, bad, error));
    EXPECT_EQ(error, "8279 has no option \"colour\"; its options are: memory select irq");
}

TEST(BoardFile, TheBoardImpliesTheIntelRulesAndRemovingItLeavesTheBareMachine) {
    kestrin machine;
    const Kit kit = fitted(machine, "kit");
    EXPECT_EQ(machine.rules(), CpuRules::INTEL_8085);
    EXPECT_TRUE(machine.memory().isRom(0x0000));
    EXPECT_EQ(machine.memory()[0x0000], 0xC3); // JMP START
    removeBoard(machine);
    EXPECT_FALSE(machine.memory().isRom(0x0000));
    machine.setNarration(false);
    machine.memory().write(0x1900, 0x77);
    EXPECT_EQ(machine.memory()[0x1900], 0x77);
}

} // namespace
