// Step Back: the undo journal restores the machine exactly, memory included, through its depth.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sim/kestrin.h"

namespace {

// Everything an instruction can change, memory included.
struct Snapshot {
    RegisterValues registers;
    std::uint64_t tStates;
    std::vector<std::uint8_t> memory;

    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(kestrin& sim) {
    Snapshot shot{sim.values(), sim.tStates(), {}};
    shot.memory.assign(&sim.memory()[0], &sim.memory()[0] + Memory::SIZE);
    return shot;
}

void place(kestrin& sim, std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        sim.memory()[address + i] = bytes[i];
}

class Journal : public ::testing::Test {
  protected:
    void SetUp() override { console::setNarrating(false); }
    void TearDown() override { console::setNarrating(true); }
};

// A program that writes memory every way the 8085 can (MOV M, PUSH, SHLD, XTHL, CALL, INR M,
// STA), changes the flags, the interrupt enable and mask, and halts.
const std::vector<std::uint8_t> WRITER = {
    0x31, 0x00, 0x30, // 0000 LXI SP, 3000h
    0x21, 0x50, 0x20, // 0003 LXI H, 2050h
    0x3E, 0x99,       // 0006 MVI A, 99h
    0x77,             // 0008 MOV M, A
    0x06, 0x12,       // 0009 MVI B, 12h
    0x0E, 0x34,       // 000B MVI C, 34h
    0xC5,             // 000D PUSH B
    0x22, 0x60, 0x20, // 000E SHLD 2060h
    0xE3,             // 0011 XTHL
    0xC6, 0x01,       // 0012 ADI 1
    0x27,             // 0014 DAA
    0xFB,             // 0015 EI
    0x30,             // 0016 SIM
    0xCD, 0x1E, 0x00, // 0017 CALL 001Eh
    0x32, 0x70, 0x20, // 001A STA 2070h
    0x76,             // 001D HLT
    0x34,             // 001E INR M
    0x3D,             // 001F DCR A
    0xC9,             // 0020 RET
};

TEST_F(Journal, SteppingBackThroughAProgramRestoresEveryStateOnTheWay) {
    kestrin sim;
    place(sim, 0, WRITER);
    sim.setJournal(true);
    std::vector<Snapshot> states = {snapshot(sim)};
    while (!sim.isHalted()) {
        sim.executeNext();
        states.push_back(snapshot(sim));
    }
    ASSERT_EQ(states.size(), 20u); // 19 instructions
    EXPECT_EQ(sim.undoableSteps(), 19u);
    for (std::size_t step = states.size() - 1; step > 0; --step) {
        ASSERT_TRUE(sim.stepBack()) << "step " << step;
        ASSERT_EQ(snapshot(sim), states[step - 1]) << "after undoing step " << step;
    }
    EXPECT_FALSE(sim.stepBack());
    EXPECT_EQ(sim.undoableSteps(), 0u);
    // And forward again to the same end.
    while (!sim.isHalted())
        sim.executeNext();
    EXPECT_EQ(snapshot(sim), states.back());
}

struct WriteCase {
    const char* name;
    std::vector<std::uint8_t> program; // at 0100
    std::vector<std::uint16_t> writes;
};

// SP 3000 (holding BB AA... as 3000 AA, 3001 BB), HL 2050, BC 1234, A 99.
TEST_F(Journal, WritingInstructionsListTheirWritesAndAreUndone) {
    const std::vector<WriteCase> cases = {
        {"PUSH B", {0xC5}, {0x2FFF, 0x2FFE}},
        {"CALL 4000", {0xCD, 0x00, 0x40}, {0x2FFF, 0x2FFE}},
        {"CC 4000 taken", {0xDC, 0x00, 0x40}, {0x2FFF, 0x2FFE}},
        {"RST 1", {0xCF}, {0x2FFF, 0x2FFE}},
        {"SHLD 2060", {0x22, 0x60, 0x20}, {0x2060, 0x2061}},
        {"XTHL", {0xE3}, {0x3000, 0x3001}},
        {"MOV M, A", {0x77}, {0x2050}},
        {"MVI M, 5A", {0x36, 0x5A}, {0x2050}},
        {"INR M", {0x34}, {0x2050}},
        {"STA 2070", {0x32, 0x70, 0x20}, {0x2070}},
        {"STAX B", {0x02}, {0x1234}},
        {"MOV A, B", {0x78}, {}},
        {"POP B", {0xC1}, {}},
    };
    for (const WriteCase& test : cases) {
        kestrin sim;
        sim.setJournal(true);
        place(sim, 0x0100, test.program);
        sim.memory()[0x3000] = 0xAA;
        sim.memory()[0x3001] = 0xBB;
        sim.memory()[0x2050] = 0x77;
        sim.pc = 0x0100;
        sim.sp = 0x3000;
        sim.hl.set(0x2050);
        sim.bc.set(0x1234);
        sim.a = 0x99;
        sim.flags = FLAG_CY;
        const Snapshot before = snapshot(sim);
        sim.executeNext();
        EXPECT_EQ(sim.lastWrites(), test.writes) << test.name;
        EXPECT_NE(snapshot(sim), before) << test.name;
        ASSERT_TRUE(sim.stepBack()) << test.name;
        EXPECT_EQ(snapshot(sim), before) << test.name;
        EXPECT_TRUE(sim.lastWrites().empty()) << test.name << ": nothing ran before it";
    }
}

// After a step back, the last writes are those of the instruction before, as the stack view shows.
TEST_F(Journal, LastWritesAfterAStepBackAreThoseOfTheInstructionBefore) {
    kestrin sim;
    sim.setJournal(true);
    place(sim, 0, {0x31, 0x00, 0x30, 0xC5, 0x78}); // LXI SP, 3000h / PUSH B / MOV A, B
    sim.executeNext();
    sim.executeNext();
    sim.executeNext();
    EXPECT_TRUE(sim.lastWrites().empty());
    ASSERT_TRUE(sim.stepBack());
    EXPECT_EQ(sim.lastWrites(), (std::vector<std::uint16_t>{0x2FFF, 0x2FFE}));
    EXPECT_EQ(sim.pc, 0x0004);
}

// INR A / JMP 0: the journal keeps the last UNDO_DEPTH instructions and no more.
TEST_F(Journal, TheJournalHoldsItsDepthAndNoMore) {
    const std::vector<std::uint8_t> loop = {0x3C, 0xC3, 0x00, 0x00};
    kestrin sim;
    place(sim, 0, loop);
    sim.setJournal(true);
    constexpr std::size_t EXTRA = 5;
    for (std::size_t i = 0; i < kestrin::UNDO_DEPTH + EXTRA; ++i)
        sim.executeNext();
    EXPECT_EQ(sim.undoableSteps(), kestrin::UNDO_DEPTH);
    for (std::size_t i = 0; i < kestrin::UNDO_DEPTH; ++i)
        ASSERT_TRUE(sim.stepBack()) << i;
    EXPECT_FALSE(sim.stepBack());

    kestrin twin;
    place(twin, 0, loop);
    for (std::size_t i = 0; i < EXTRA; ++i)
        twin.executeNext();
    EXPECT_EQ(snapshot(sim), snapshot(twin));
}

TEST_F(Journal, OffByDefaultAndEmptiedByResetLoadAndSwitchingOff) {
    kestrin sim;
    place(sim, 0, {0xC5, 0xC5, 0xC5});
    sim.executeNext();
    EXPECT_FALSE(sim.stepBack()) << "off by default";
    EXPECT_EQ(sim.lastWrites(), (std::vector<std::uint16_t>{0xFFFE, 0xFFFD}))
        << "listed with the journal off";

    struct Emptier {
        const char* name;
        std::function<void(kestrin&)> empty;
        bool forgetsWrites;
    };
    const std::vector<Emptier> emptiers = {
        {"reset", [](kestrin& s) { s.reset(); }, true},
        {"load", [](kestrin& s) { s.loadProgramLines({"NOP"}, 0); }, true},
        {"switching off and on",
         [](kestrin& s) {
             s.setJournal(false);
             s.setJournal(true);
         },
         false},
    };
    for (const auto& [name, empty, forgetsWrites] : emptiers) {
        sim.setJournal(true);
        sim.pc = 0;
        sim.executeNext();
        ASSERT_EQ(sim.undoableSteps(), 1u) << name;
        empty(sim);
        EXPECT_EQ(sim.undoableSteps(), 0u) << name;
        EXPECT_FALSE(sim.stepBack()) << name;
        if (forgetsWrites) {
            EXPECT_TRUE(sim.lastWrites().empty()) << name;
        }
    }
}

// The rules chosen after an instruction stay when it is undone; its flags come back in their layout.
TEST_F(Journal, SteppingBackAcrossAChangeOfRulesKeepsTheNewRules) {
    kestrin sim;
    sim.setJournal(true);
    place(sim, 0, {0xAF, 0x78}); // XRA A / MOV A, B
    sim.a = 0x5A;
    sim.executeNext();
    sim.executeNext();
    ASSERT_EQ(sim.flags, FLAG_Z | FLAG_P);
    sim.setRules(CpuRules::INTEL_8085);
    ASSERT_TRUE(sim.stepBack());
    EXPECT_EQ(sim.rules(), CpuRules::INTEL_8085);
    EXPECT_EQ(sim.flags, INTEL_FLAG_Z | INTEL_FLAG_P | INTEL_FLAGS_ONE);
    ASSERT_TRUE(sim.stepBack());
    EXPECT_EQ(sim.flags, INTEL_FLAGS_ONE);
    EXPECT_EQ(sim.a, 0x5A);
}

} // namespace

namespace {

// The debugger's edits are steps of the journal: Step Back undoes the last edit first, then the
// instructions before it, and tells an edit from an instruction.
TEST_F(Journal, EditsOfRegistersAndMemoryAreUndoneInTurnWithTheInstructions) {
    kestrin sim;
    sim.setJournal(true);
    place(sim, 0, {0x3E, 0x05, 0x76}); // MVI A, 05h; HLT
    sim.executeNext();
    const Snapshot afterMvi = snapshot(sim);

    RegisterValues edited = sim.values();
    edited.b = 0x42;
    edited.sp = 0x2000;
    sim.editRegisters(edited);
    sim.editMemory(0x3000, 0x99);
    EXPECT_EQ(sim.b, 0x42);
    EXPECT_EQ(sim.sp.get(), 0x2000);
    EXPECT_EQ(sim.memory()[0x3000], 0x99);
    EXPECT_EQ(sim.undoableSteps(), 3u);

    ASSERT_TRUE(sim.undoesEdit());
    ASSERT_TRUE(sim.stepBack()); // the byte
    EXPECT_EQ(sim.memory()[0x3000], 0x00);
    EXPECT_EQ(sim.b, 0x42);
    ASSERT_TRUE(sim.undoesEdit());
    ASSERT_TRUE(sim.stepBack()); // the registers
    EXPECT_EQ(snapshot(sim), afterMvi);
    EXPECT_FALSE(sim.undoesEdit());
    ASSERT_TRUE(sim.stepBack()); // MVI A
    EXPECT_EQ(sim.a, 0x00);
    EXPECT_EQ(sim.pc, 0x0000);
}

// A new PC ends a HLT, so the machine goes on from there; Step Back halts it again.
TEST_F(Journal, EditingPcOfAHaltedMachineResumesItAndStepBackHaltsItAgain) {
    kestrin sim;
    sim.setJournal(true);
    place(sim, 0, {0x76, 0x00, 0x3C, 0x76}); // HLT; NOP; INR A; HLT
    sim.executeNext();
    ASSERT_TRUE(sim.isHalted());
    RegisterValues edited = sim.values();
    edited.pc = 0x0002;
    sim.editRegisters(edited);
    EXPECT_FALSE(sim.isHalted());
    sim.executeNext();
    EXPECT_EQ(sim.a, 0x01);
    ASSERT_TRUE(sim.stepBack());
    ASSERT_TRUE(sim.stepBack());
    EXPECT_TRUE(sim.isHalted());
    EXPECT_EQ(sim.pc, 0x0001);
}

// Without the journal (the runner) an edit simply applies; memoryReplaced forgets the history.
TEST_F(Journal, EditsWithoutTheJournalApplyAndMemoryReplacedForgetsTheHistory) {
    kestrin plain;
    RegisterValues edited = plain.values();
    edited.a = 0x7F;
    plain.editRegisters(edited);
    plain.editMemory(0x10, 0x20);
    EXPECT_EQ(plain.a, 0x7F);
    EXPECT_EQ(plain.memory()[0x10], 0x20);
    EXPECT_FALSE(plain.stepBack());

    kestrin sim;
    sim.setJournal(true);
    sim.executeNext(); // NOP
    sim.memoryReplaced();
    EXPECT_EQ(sim.undoableSteps(), 0u);
}

} // namespace
