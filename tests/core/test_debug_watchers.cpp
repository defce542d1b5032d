// The debugger's watchers on a real machine: watchpoints of every kind (and Step Back across a
// hit), the warnings that teach with a program for each, the correct programs that must raise
// none, the profile's counts on a known loop, and the trace against the narration.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/kit.h"
#include "debug/watch_inspector.h"
#include "sim/kestrin.h"
#include "sim/lab_run.h"
#include "tests/stream_capture.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A machine with the program loaded (extended syntax: ORG and DB may be used) and the watchers
// attached; narration off.
struct Bench {
    kestrin machine;
    RunInspector inspector;

    explicit Bench(const std::string& source, CpuRules rules = CpuRules::KESTRIN) {
        machine.setNarration(false);
        machine.setRules(rules);
        machine.loadProgramLines(linesOf(source), 0, Syntax::EXTENDED);
        machine.setStart(machine.loadedProgram().startAddress, "memory.csv");
        inspector.teaching = inspector.profiling = inspector.tracing = inspector.logging = true;
        inspector.setProgram(machine.loadedProgram());
        machine.observe(&inspector);
    }
    ~Bench() { machine.setNarration(true); }
    std::uint64_t run(std::uint64_t steps = 100000) { return runToHalt(machine, steps, {}); }
    std::vector<std::string> warnings() const {
        std::vector<std::string> reports;
        for (const TeachWarning& warning : inspector.teacher.warnings())
            reports.push_back(warning.report());
        return reports;
    }
};

TEST(Watchpoints, EachKindStopsAfterTheInstructionThatDidIt) {
    const std::string program = "LXI SP, 3000H\n" // 0000
                                "LXI H, 2050H\n"  // 0003
                                "MVI M, 3CH\n"    // 0006
                                "MOV B, M\n"      // 0008
                                "OUT 01H\n"       // 0009
                                "IN 02H\n"        // 000B
                                "MVI B, 0\n"      // 000D
                                "PUSH H\n"        // 000F
                                "XRA A\n"         // 0010
                                "HLT\n";          // 0011
    struct Case {
        const char* watch;
        const char* line;
        std::uint16_t pcAfter;
    };
    const Case cases[] = {
        {"write:2050", "WATCH write:2050 VALUE=3C PC=0006", 0x0008},
        {"write:2000-20FF", "WATCH write:2050 VALUE=3C PC=0006", 0x0008},
        {"read:2050", "WATCH read:2050 VALUE=3C PC=0008", 0x0009},
        {"out:01", "WATCH out:01 VALUE=00 PC=0009", 0x000B},
        {"in:02", "WATCH in:02 VALUE=FF PC=000B", 0x000D},
        {"B=00", "WATCH B=00 VALUE=00 PC=000D", 0x000F},
        {"write:2FFE", "WATCH write:2FFE VALUE=50 PC=000F", 0x0010}, // PUSH H: L goes to SP - 2
        {"HL=2050", "WATCH HL=2050 VALUE=2050 PC=0003", 0x0006},
        {"Z=1", "WATCH Z=1 VALUE=01 PC=0010", 0x0011},
    };
    for (const Case& c : cases) {
        Bench bench(program);
        bench.machine.setInputPort(2, 0xFF);
        bench.inspector.watchlist.add(*parseWatchpoint(c.watch).watchpoint);
        bench.run();
        ASSERT_TRUE(bench.inspector.hit()) << c.watch;
        EXPECT_EQ(bench.inspector.hit()->line(), c.line) << c.watch;
        EXPECT_EQ(bench.machine.pc, c.pcAfter) << c.watch;
    }
}

TEST(Watchpoints, StepBackGoesBackAcrossAHitAndTheRunHitsItAgain) {
    Bench bench("LXI H, 2050H\nMVI M, 3CH\nMVI M, 4DH\nHLT\n");
    bench.machine.setJournal(true);
    bench.inspector.watchlist.add(*parseWatchpoint("write:2050").watchpoint);
    bench.run();
    ASSERT_EQ(bench.inspector.hit()->line(), "WATCH write:2050 VALUE=3C PC=0003");
    ASSERT_TRUE(bench.machine.stepBack());
    EXPECT_EQ(bench.machine.memory()[0x2050], 0x00);
    EXPECT_EQ(bench.machine.pc, 0x0003);
    bench.run();
    EXPECT_EQ(bench.inspector.hit()->line(), "WATCH write:2050 VALUE=3C PC=0003");
    bench.run();
    EXPECT_EQ(bench.inspector.hit()->line(), "WATCH write:2050 VALUE=4D PC=0005");
    bench.run();
    EXPECT_FALSE(bench.inspector.hit());
    EXPECT_TRUE(bench.machine.isHalted());
}

TEST(Watchpoints, TextThatIsNoWatchpointSaysWhatIsExpected) {
    const std::pair<const char*, const char*> cases[] = {
        {"write:2050", ""},
        {"WRITE:0-0FFH", ""},
        {"poke:2050", "watches write, read, out or in, not 'poke'"},
        {"out:100", "out takes a port of two hex digits (out:01)"},
        {"write:3000-2000", "the range ends before it starts"},
        {"Z=2", "Z is a flag: Z=0 or Z=1"},
        {"HL=12345", "HL takes 4 hex digits"},
        {"Q=1", "names no register, pair or flag (A-L, BC, DE, HL, SP, PC, S, Z, AC, P, CY)"},
    };
    for (const auto& [text, error] : cases)
        EXPECT_EQ(parseWatchpoint(text).error, error) << text;
    EXPECT_EQ(parseWatchpoint("write:0-0FFH").watchpoint->text(), "write:0000-00FF");
}

// One program per warning: the one it gives, with its line.
TEST(TeachingWarnings, EachMistakeIsToldOnceAtItsLine) {
    struct Case {
        const char* program;
        std::vector<std::string> warnings;
        std::uint64_t steps = 50; // what happens after the mistake may be another one
    };
    const Case cases[] = {
        {"MVI A, 5\nDCR A\n",
         {"warning [run-off-end]: execution ran on past this instruction into 0003, which holds no "
          "instruction of the program (is a HLT or a jump missing?) (line 2)"}},
        {"LXI SP, 3000H\nLXI H, 0\nMVI M, 0\nHLT\n",
         {"warning [write-into-code]: wrote 00 to 0000, a byte of the instruction on line 1: the program "
          "changed its own code (line 3)"}},
        {"LXI SP, 3000H\nMVI A, 1\nRET\n",
         {"warning [stack-mismatch]: RET took 0000 from 3000-3001, where no CALL or PUSH had put a word "
          "(line 3)"},
         3},
        {"ORG 0FFF8H\nCALL SUB\nHLT\nSUB: RET\nDB 0, 0, 0\n",
         {"warning [sp-not-set]: the stack is where RESET left it, and this push wrote FFFE, a byte of the "
          "program: set SP with LXI SP first (line 2)"}},
        {"JMP 0001H\nHLT\n",
         {"warning [mid-instruction]: execution went to 0001, the middle of the instruction on line 1, and "
          "runs its operand bytes as instructions (line 1)"}},
        {"MVI B, 3\nLOOP: MVI C, 2\nJMP LOOP\n",
         {"warning [endless-loop]: the machine is back in a state it was in (PC 0004, every register, flag "
          "and memory byte the same) with no input that could change the next round: this loop never ends "
          "(line 2)"}},
        {"MVI A, 0\nJZ DONE\nDONE: HLT\n",
         {"warning [unset-flag]: JZ tests Z, which no instruction has set since the start: it holds what "
          "RESET left (line 2)"}},
    };
    for (const Case& c : cases) {
        Bench bench(c.program);
        bench.run(c.steps);
        EXPECT_EQ(bench.warnings(), c.warnings) << c.program;
    }
}

TEST(TeachingWarnings, AnEndlessLoopStopsTheRunAndATurnedOffWarningIsNotGiven) {
    Bench bench("HERE: JMP HERE\n");
    EXPECT_LT(bench.run(), 100u);
    EXPECT_TRUE(bench.inspector.teacher.endlessLoop());
    Bench quiet("HERE: JMP HERE\n");
    quiet.inspector.teacher.setEnabled(Lesson::ENDLESS_LOOP, false);
    EXPECT_EQ(quiet.run(1000), 1000u);
    EXPECT_TRUE(quiet.warnings().empty());
}

// Correct programs, some of them doing what the warnings look for on purpose: none is warned.
TEST(TeachingWarnings, CorrectProgramsRaiseNone) {
    const char* const programs[] = {
        // A computed jump through the stack: PUSH first, then RET.
        "LXI SP, 3000H\nLXI H, DONE\nPUSH H\nRET\nDONE: HLT\n",
        // Peeking at the return address: POP and PUSH it back.
        "LXI SP, 3000H\nCALL SUB\nHLT\nSUB: POP H\nPUSH H\nRET\n",
        // A self-written delay loop, counting a pair down.
        "LXI SP, 3000H\nLXI B, 0300H\nDELAY: DCX B\nMOV A, B\nORA C\nJNZ DELAY\nHLT\n",
        // Data after HLT.
        "LDA TABLE\nHLT\nTABLE: DB 42H, 0C9H\n",
        // A counting loop that ends, and a loop waiting on a port switch (IN: never endless).
        "MVI C, 200\nAGAIN: DCR C\nJNZ AGAIN\nHLT\n",
        // The stack left where RESET put it, far above the program.
        "CALL SUB\nHLT\nSUB: RET\n",
        // A conditional jump after the flag was set.
        "XRA A\nJZ DONE\nDONE: HLT\n",
    };
    for (const char* program : programs) {
        Bench bench(program);
        bench.run();
        EXPECT_TRUE(bench.warnings().empty()) << program << bench.warnings().front();
        EXPECT_TRUE(bench.machine.isHalted()) << program;
    }
}

struct BoardRun {
    std::vector<std::string> warnings;
    bool halted;
};

// The program assembled at the board's user RAM and started as GO starts it, with the teacher
// told what the monitor set up; until its stop RST, HLT or the step budget.
BoardRun runOnBoard(const std::string& boardName, const std::vector<std::string>& program,
                    std::uint64_t steps) {
    std::string error;
    const std::optional<Board> board =
        boardName == "kit" ? findBoard(boardName, error) : parseBoard(boardName, "t.toml", error);
    EXPECT_TRUE(board) << error;
    kestrin machine;
    std::optional<Kit> kit = fitBoard(machine, *board, error);
    EXPECT_TRUE(kit) << error;
    machine.setNarration(false);
    machine.loadProgramLines(program, board->userRam, Syntax::EXTENDED);
    kit->startProgram(machine, board->userRam);
    machine.setStopAtRestart(board->stopRst);
    RunInspector inspector;
    inspector.teaching = true;
    inspector.setProgram(machine.loadedProgram());
    inspector.teacher.setGivenAtStart(kit->givesStack());
    machine.observe(&inspector);
    runToHalt(machine, steps, {});
    machine.setNarration(true);
    BoardRun run{{}, machine.isHalted()};
    for (const TeachWarning& warning : inspector.teacher.warnings())
        run.warnings.push_back(warning.report());
    return run;
}

// A board whose ROM fills the top of memory, where RESET's SP points, and has no monitor to set it.
constexpr const char* ROM_ON_TOP = "name = \"rom-on-top\"\nuser_ram = 0x0000\nmonitor = \"\"\n"
                                   "[[rom]]\nstart = 0xF000\nend = 0xFFFF\n";

// On a board the program starts as GO starts it: a monitor has set SP, so a program that uses the
// stack its monitor gave is not told to set one; a stack that lands in ROM is told, whoever set SP.
TEST(TeachingWarnings, OnABoardTheMonitorsStackIsSetAndAStackInROMIsTold) {
    struct Case {
        const char* board; // "kit", or a board file's text
        const char* program;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"kit", "MVI A, 5\nPUSH PSW\nPOP B\nCALL SUB\nRST 1\nSUB: RET\n", {}},
        // The monitor's stack lies just below this table: pushing there is the monitor's stack at work.
        {"kit", "LXI H, 0102H\nPUSH H\nPOP D\nRST 1\nORG 0FFBEH\nTABLE: DB 1, 2\n", {}},
        {"kit",
         "LXI SP, 0800H\nCALL SUB\nRST 1\nSUB: RET\n",
         {"warning [sp-not-set]: SP is 0800, so this push went to 07FE-07FF, which is ROM and keeps none of "
          "it: set SP to the top of RAM (line 2)",
          "warning [stack-mismatch]: RET took 0000 from 07FE-07FF, where no CALL or PUSH had put a word "
          "(line "
          "4)"}},
        {ROM_ON_TOP,
         "CALL SUB\nHLT\nSUB: RET\n",
         {"warning [sp-not-set]: the stack is where RESET left it, and this push went to FFFD-FFFE, which is "
          "ROM and keeps none of it: set SP with LXI SP first, to the top of RAM (line 1)",
          "warning [stack-mismatch]: RET took 0000 from FFFD-FFFE, where no CALL or PUSH had put a word "
          "(line "
          "3)",
          "warning [endless-loop]: the machine is back in a state it was in (PC 0000, every register, flag "
          "and "
          "memory byte the same) with no input that could change the next round: this loop never ends (line "
          "3)"}},
        {ROM_ON_TOP, "LXI SP, 0F000H\nCALL SUB\nHLT\nSUB: RET\n", {}},
    };
    for (const Case& c : cases) {
        const BoardRun run = runOnBoard(c.board, linesOf(c.program), 1000);
        EXPECT_EQ(run.warnings, c.warnings) << c.program;
        // A RET that took its word from ROM went astray; the others end where they should.
        EXPECT_EQ(run.halted, c.warnings.empty()) << c.program;
    }
}

// The kit's examples, run as GO runs them on the kit: none is warned, not even those that wait
// for a key forever.
TEST(TeachingWarnings, TheKitsExamplesRaiseNoneOnTheKit) {
    namespace fs = std::filesystem;
    std::size_t checked = 0;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(KESTRIN_SOURCE_DIR) / "docs/examples/kit")) {
        if (entry.path().extension() != ".asm") continue;
        std::ifstream file(entry.path());
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        EXPECT_EQ(runOnBoard("kit", lines, 100000).warnings, std::vector<std::string>{}) << entry.path();
        ++checked;
    }
    EXPECT_GE(checked, 3u);
}

// The programs students get (docs/examples, the assignments) and the test programs: none gives a
// warning, under either syntax they assemble in.
TEST(TeachingWarnings, TheExamplesAndTestProgramsRaiseNone) {
    namespace fs = std::filesystem;
    const fs::path root(KESTRIN_SOURCE_DIR);
    // The kit's and the lab's examples run on their board (docs/kit.md, docs/devices.md), not on
    // a bare machine.
    const auto needsABoard = [&root](const fs::path& file) {
        return file.parent_path() == root / "docs/examples/kit" ||
               file.parent_path() == root / "docs/examples/lab";
    };
    std::size_t checked = 0;
    for (const fs::path& folder :
         {root / "docs/examples", root / "tests/programs", root / "docs/assignments"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.path().extension() != ".asm" || needsABoard(entry.path())) continue;
            for (const CpuRules rules : {CpuRules::KESTRIN, CpuRules::INTEL_8085}) {
                kestrin machine;
                machine.setNarration(false);
                machine.setRules(rules);
                try {
                    machine.loadProgramFile(entry.path().string(), 0, Syntax::EXTENDED);
                } catch (const std::exception&) {
                    machine.setNarration(true);
                    continue;
                }
                machine.setStart(machine.loadedProgram().startAddress, "memory.csv");
                machine.setInputPort(0x81, 0x05);
                RunInspector inspector;
                inspector.teaching = true;
                inspector.setProgram(machine.loadedProgram());
                machine.observe(&inspector);
                runToHalt(machine, 200000, {});
                machine.setNarration(true);
                for (const TeachWarning& warning : inspector.teacher.warnings())
                    ADD_FAILURE() << entry.path() << ": " << warning.report();
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 20u);
}

TEST(Profile, CountsTheLinesOfAKnownLoop) {
    Bench bench("MVI C, 5\nAGAIN: DCR C\nJNZ AGAIN\nHLT\n");
    bench.run();
    EXPECT_EQ(bench.inspector.profile.text(), "PROFILE 1 1 7 MVI C, 5\n"
                                              "PROFILE 2 5 20 AGAIN: DCR C\n"
                                              "PROFILE 3 5 47 JNZ AGAIN\n"
                                              "PROFILE 4 1 5 HLT\n");
    EXPECT_EQ(bench.inspector.profile.totalTStates(), bench.machine.tStates());
}

TEST(Profile, SubroutinesCountFromTheirCallToTheirReturn) {
    Bench bench("LXI SP, 3000H\nCALL TWICE\nHLT\nTWICE: CALL ONCE\nONCE: RET\n");
    bench.run();
    const std::vector<RoutineProfile> routines = bench.inspector.profile.routines();
    ASSERT_EQ(routines.size(), 2u);
    EXPECT_EQ(routines[0].name, "TWICE"); // CALL 18 + CALL 18 + RET 10 + RET 10
    EXPECT_EQ(routines[0].tStates, 56u);
    EXPECT_EQ(routines[1].name, "ONCE"); // called twice: by TWICE, and by falling into it once
    EXPECT_EQ(routines[1].calls, 1u);
    EXPECT_EQ(routines[1].tStates, 28u);
}

// Each trace row is an executed instruction: the opcodes the narration fetched, in its order.
TEST(Trace, FollowsTheNarration) {
    const std::string program = "LXI SP, 3000H\nMVI B, 3\nLOOP:\nDCR B\nPUSH B\nPOP D\nJNZ LOOP\nHLT\n";
    kestrin machine;
    machine.loadProgramLines(linesOf(program), 0);
    machine.setStart(0, "memory.csv");
    RunInspector inspector;
    inspector.tracing = true;
    machine.observe(&inspector);
    StreamCapture out;
    runToHalt(machine, 1000, {});
    std::vector<std::string> executed;
    for (const std::string& line : out.stdoutLines())
        if (line.rfind("Executing Opcode: ", 0) == 0) executed.push_back(line.substr(18));
    const std::vector<std::string> rows = linesOf(inspector.trace.csv());
    ASSERT_EQ(rows.front(), Trace::CSV_HEADER);
    ASSERT_EQ(rows.size(), executed.size() + 1);
    for (std::size_t i = 0; i < executed.size(); ++i) {
        const std::string bytes = rows[i + 1].substr(rows[i + 1].find(',', 5) + 1, 2);
        EXPECT_EQ(std::stoul(bytes, nullptr, 16), std::stoul(executed[i], nullptr, 16)) << rows[i + 1];
    }
    EXPECT_EQ(rows[1], "1,0000,31 00 30,\"LXI SP, 3000H\",00,00,00,00,00,00,00,3000,00,10");
    EXPECT_EQ(rows.back(), "15,000B,76,HLT,00,00,00,00,00,00,00,3000,28,5");
}

} // namespace
