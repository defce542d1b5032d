#pragma once
// Warnings that teach: mistakes the run shows but the assembler cannot, each told once per place
// with the line it points at, and each with a short page in Help (TEACH_LESSONS) saying what
// happened, why it is usually a mistake, how to find it and how to turn it off.
//
// endless-loop is exact: the machine came back to a state it was in (registers, flags, SP, PC,
// interrupt state and all 64 KB) with nothing that could make the next round differ: no IN or RIM
// read, no OUT or SIM, no device on the board and no interrupt that could arrive. The others are
// facts about the run, not guesses about the program: a warning can be turned off, but it never
// fires for a program that does what it says.

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asm/assembly.h"
#include "debug/watch_step.h"

enum class Lesson {
    RUN_OFF_END,
    WRITE_INTO_CODE,
    STACK_MISMATCH,
    SP_NOT_SET,
    MID_INSTRUCTION,
    ENDLESS_LOOP,
    UNSET_FLAG
};
inline constexpr std::size_t LESSON_COUNT = 7;

// One lesson's name (as kestrin-run prints it and --teach-off takes it) and its Help page.
struct LessonPage {
    Lesson lesson;
    std::string_view name;
    std::string_view title;
    std::string_view happened;
    std::string_view why;
    std::string_view find;
    std::string_view turnOff;
};
extern const std::array<LessonPage, LESSON_COUNT> TEACH_LESSONS;
const LessonPage& lessonPage(Lesson lesson);
std::optional<Lesson> lessonNamed(std::string_view name);

struct TeachWarning {
    Lesson lesson;
    std::uint16_t address = 0; // the instruction it points at
    std::size_t line = 0;      // its source line as the user sees it; 0 outside the program
    std::string text;
    // "warning [stack-mismatch]: RET took ... (line 12)"; "(at 0123)" outside the program.
    std::string report() const;
};

class Teacher {
  public:
    Teacher();
    // The program whose bytes are code and data; its lines give the warnings theirs. No program
    // (a CP/M binary, nothing loaded): only the lessons that need none are given.
    void setProgram(const Assembly& program);
    void setEnabled(Lesson lesson, bool on) { enabled[static_cast<std::size_t>(lesson)] = on; }
    bool isEnabled(Lesson lesson) const { return enabled[static_cast<std::size_t>(lesson)]; }
    // Whether an interrupt may come from outside (a key the user presses, a scheduled line): then
    // no loop is provably endless.
    void setInterruptsCanArrive(bool can) { interruptsCanArrive = can; }
    // What the program finds set up when it starts, as if it had set it itself: the stack a kit's
    // monitor gives before GO, the SP and flags a grading case's setup gives. Kept across
    // restart(); takes effect at once.
    void setGivenAtStart(bool stack, std::uint8_t flags = 0);
    // The machine was reset or edited: what the run had set up is forgotten.
    void restart();
    // The registers or memory changed between steps (an edit, Step Back): the loop watch starts
    // again, and what the user set counts as set.
    void machineEdited();

    void beforeStep(const WatchedStep& step);
    void afterStep(const WatchedStep& step, const kestrin& machine);

    // Every warning given since the program was set, in order; takeNew() those since the last call.
    const std::vector<TeachWarning>& warnings() const { return given; }
    std::vector<TeachWarning> takeNew();
    // The last step closed an endless loop, found there for the first time.
    bool endlessLoop() const { return loopFound; }
    // The line of each warning given, as the File View marks them.
    std::vector<std::pair<std::size_t, Lesson>> markedLines() const;

  private:
    enum class Byte : std::uint8_t { NONE, START, INSIDE, DATA };
    // Gives the warning unless it was given there before; whether it was given now.
    bool warn(Lesson lesson, std::uint16_t address, std::string text);
    void checkFetch(const WatchedStep& step);
    void checkStack(const WatchedStep& step, const kestrin& machine);
    void checkStackPlace(const WatchedStep& step, const kestrin& machine);
    void checkWrites(const WatchedStep& step);
    void watchForLoop(const WatchedStep& step, const kestrin& machine);
    void startLoopWatch(const kestrin& machine);
    std::size_t lineOf(std::uint16_t address) const;
    std::string lineText(std::uint16_t address) const;

    std::array<bool, LESSON_COUNT> enabled{};
    bool interruptsCanArrive = false;
    bool haveProgram = false;
    std::vector<Byte> bytes;              // 64 K: what the program put at each address
    std::vector<std::uint32_t> lineIndex; // 64 K: 1 + the index of the line holding the byte
    std::vector<AssembledLine> lines;
    std::bitset<65536> pushed; // stack bytes a PUSH, CALL, RST or interrupt wrote
    bool spSet = false;
    std::uint8_t flagsSet = 0; // FLAG_S ... FLAG_CY set by an instruction or the user
    bool stackGiven = false;
    std::uint8_t flagsGiven = 0;
    std::optional<WatchedStep> previous;
    std::set<std::pair<Lesson, std::uint16_t>> told;
    std::vector<TeachWarning> given;
    std::size_t newFrom = 0;

    // The loop watch: a snapshot of the machine taken at step 1, 2, 4, 8, ... and how many bytes of
    // memory differ from it now; a state seen again with no difference is a loop.
    std::uint64_t stepsWatched = 0, nextSnapshot = 1;
    RegisterValues snapshotRegisters;
    std::unique_ptr<std::array<std::uint8_t, 65536>> snapshotMemory;
    std::size_t differing = 0;
    bool outsideWorld = false; // an IN, RIM, OUT or SIM since the snapshot
    bool loopFound = false;
};
