#include "debug/teach.h"

#include <algorithm>
#include <cstdio>

#include "asm/disassembler.h"
#include "isa/opcode_grid.h"
#include "sim/flags.h"
#include "sim/kestrin.h"

namespace {

constexpr std::uint8_t IN = 0xDB, OUT = 0xD3, RIM = 0x20, SIM = 0x30;
constexpr std::uint8_t LXI_SP = 0x31, SPHL = 0xF9, INX_SP = 0x33, DCX_SP = 0x3B;

std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A line's bytes are an instruction (not DB, DW or DS data) when they are one instruction's length
// and the line names its mnemonic.
bool holdsInstruction(const AssembledLine& line) {
    if (line.bytes.empty() || line.bytes.size() != instructionSize(line.bytes[0])) return false;
    const std::string_view mnemonic = opcodeMnemonic(line.bytes[0]);
    const std::string word(mnemonic.substr(0, mnemonic.find(' ')));
    if (word.empty()) return false;
    const std::string source = upper(line.source);
    for (std::size_t at = source.find(word); at != std::string::npos; at = source.find(word, at + 1)) {
        const bool startsWord = at == 0 || !std::isalnum(static_cast<unsigned char>(source[at - 1]));
        const std::size_t end = at + word.size();
        const bool endsWord = end == source.size() || !std::isalnum(static_cast<unsigned char>(source[end]));
        if (startsWord && endsWord) return true;
    }
    return false;
}

std::string flagName(std::uint8_t flag) {
    switch (flag) {
    case FLAG_Z: return "Z";
    case FLAG_CY: return "CY";
    case FLAG_P: return "P";
    default: return "S";
    }
}

} // namespace

std::string TeachWarning::report() const {
    const std::string place =
        line > 0 ? "(line " + std::to_string(line) + ")" : "(at " + hex(address, 4) + ")";
    return "warning [" + std::string(lessonPage(lesson).name) + "]: " + text + " " + place;
}

Teacher::Teacher() {
    enabled.fill(true);
}

void Teacher::setProgram(const Assembly& program) {
    lines = program.lines;
    bytes.assign(65536, Byte::NONE);
    lineIndex.assign(65536, 0);
    haveProgram = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const AssembledLine& line = lines[i];
        const bool code = holdsInstruction(line);
        for (std::size_t k = 0; k < line.bytes.size(); ++k) {
            const auto address = static_cast<std::uint16_t>(line.address + k);
            bytes[address] = !code ? Byte::DATA : k == 0 ? Byte::START : Byte::INSIDE;
            lineIndex[address] = static_cast<std::uint32_t>(i + 1);
            haveProgram = true;
        }
    }
    told.clear();
    given.clear();
    newFrom = 0;
    restart();
}

void Teacher::setGivenAtStart(bool stack, std::uint8_t flags) {
    stackGiven = stack;
    flagsGiven = flags;
    spSet = spSet || stack;
    flagsSet |= flags;
}

void Teacher::restart() {
    pushed.reset();
    spSet = stackGiven;
    flagsSet = flagsGiven;
    previous.reset();
    loopFound = false;
    stepsWatched = 0;
    nextSnapshot = 1;
    snapshotMemory.reset();
}

void Teacher::machineEdited() {
    previous.reset();
    spSet = true;
    flagsSet = ALL_FLAGS;
    loopFound = false;
    stepsWatched = 0;
    nextSnapshot = 1;
    snapshotMemory.reset();
}

std::vector<TeachWarning> Teacher::takeNew() {
    std::vector<TeachWarning> fresh(given.begin() + static_cast<std::ptrdiff_t>(newFrom), given.end());
    newFrom = given.size();
    return fresh;
}

std::vector<std::pair<std::size_t, Lesson>> Teacher::markedLines() const {
    std::vector<std::pair<std::size_t, Lesson>> marked;
    for (const TeachWarning& warning : given)
        if (warning.line > 0) marked.emplace_back(warning.line, warning.lesson);
    return marked;
}

std::size_t Teacher::lineOf(std::uint16_t address) const {
    if (lineIndex.empty() || lineIndex[address] == 0) return 0;
    return lines[lineIndex[address] - 1].number;
}

bool Teacher::warn(Lesson lesson, std::uint16_t address, std::string text) {
    if (!isEnabled(lesson) || !told.insert({lesson, address}).second) return false;
    given.push_back({lesson, address, lineOf(address), std::move(text)});
    return true;
}

// What is at the address execution is about to take its next instruction from, and whether the
// instruction there tests a flag nothing has set.
void Teacher::checkFetch(const WatchedStep& step) {
    if (step.interrupt || !haveProgram) return;
    const Byte here = bytes[step.pc];
    const bool cameFromProgram = previous && !previous->interrupt && bytes[previous->pc] == Byte::START;
    if (here == Byte::INSIDE && previous) {
        warn(Lesson::MID_INSTRUCTION, previous->pc,
             "execution went to " + hex(step.pc, 4) + ", the middle of the instruction on line " +
                 std::to_string(lineOf(step.pc)) + ", and runs its operand bytes as instructions");
    } else if (here != Byte::START && cameFromProgram && previous->fellThrough()) {
        warn(Lesson::RUN_OFF_END, previous->pc,
             "execution ran on past this instruction into " + hex(step.pc, 4) + ", which holds " +
                 (here == Byte::DATA ? "data, not an instruction" : "no instruction of the program") +
                 " (is a HLT or a jump missing?)");
    }
    const std::uint8_t flag = stack_kind::testedFlag(step.opcode());
    if (here == Byte::START && flag != 0 && (flagsSet & flag) == 0)
        warn(Lesson::UNSET_FLAG, step.pc,
             std::string(opcodeMnemonic(step.opcode())) + " tests " + flagName(flag) +
                 ", which no instruction has set since the start: it holds what RESET left");
}

void Teacher::checkStack(const WatchedStep& step, const kestrin& machine) {
    const std::uint8_t op = step.opcode();
    if (!step.interrupt && (op == LXI_SP || op == SPHL || op == INX_SP || op == DCX_SP)) spSet = true;
    if (stack_kind::pops(step)) {
        const auto high = static_cast<std::uint16_t>(step.before.sp + 1);
        if (!pushed[step.before.sp] || !pushed[high]) {
            const bool ret = (op & 0x0F) != 0x01;
            const unsigned word = step.reads[1].value << 8 | step.reads[0].value;
            warn(Lesson::STACK_MISMATCH, step.pc,
                 std::string(ret ? "RET" : "POP") + " took " + hex(word, 4) + " from " +
                     hex(step.before.sp, 4) + "-" + hex(high, 4) + ", where no CALL or PUSH had put a word");
        }
    }
    if (!stack_kind::pushes(step)) return;
    for (std::size_t i = 0; i < step.writeCount; ++i)
        pushed.set(step.writes[i].address);
    checkStackPlace(step, machine);
}

// Where a push put its word. ROM keeps none of it (its writes never reach the cells), so a stack
// there is always a mistake, whoever set SP; a stack on the program's own bytes only while SP is
// where RESET left it, since a program may set SP to the end of its own data on purpose.
void Teacher::checkStackPlace(const WatchedStep& step, const kestrin& machine) {
    const auto low = static_cast<std::uint16_t>(step.before.sp - 2);
    const auto high = static_cast<std::uint16_t>(step.before.sp - 1);
    const Memory& memory = machine.memory();
    if (memory.isRom(low) || memory.isRom(high)) {
        const std::string place = hex(low, 4) + "-" + hex(high, 4);
        warn(Lesson::SP_NOT_SET, step.pc,
             spSet ? "SP is " + hex(step.before.sp, 4) + ", so this push went to " + place +
                         ", which is ROM and keeps none of it: set SP to the top of RAM"
                   : "the stack is where RESET left it, and this push went to " + place +
                         ", which is ROM and keeps none of it: set SP with LXI SP first, to the top of RAM");
        return;
    }
    if (spSet || !haveProgram) return;
    for (std::size_t i = 0; i < step.writeCount; ++i) {
        const std::uint16_t address = step.writes[i].address;
        if (bytes[address] != Byte::NONE)
            warn(Lesson::SP_NOT_SET, step.pc,
                 "the stack is where RESET left it, and this push wrote " + hex(address, 4) +
                     ", a byte of the program: set SP with LXI SP first");
    }
}

void Teacher::checkWrites(const WatchedStep& step) {
    if (!haveProgram) return;
    for (std::size_t i = 0; i < step.writeCount; ++i) {
        const std::uint16_t address = step.writes[i].address;
        const Byte at = bytes[address];
        if (at != Byte::START && at != Byte::INSIDE) continue;
        // A push into the program while SP was never set is told as that.
        if (stack_kind::pushes(step) && !spSet) continue;
        warn(Lesson::WRITE_INTO_CODE, step.pc,
             "wrote " + hex(step.writes[i].value, 2) + " to " + hex(address, 4) +
                 ", a byte of the instruction on line " + std::to_string(lineOf(address)) +
                 ": the program changed its own code");
    }
}

void Teacher::startLoopWatch(const kestrin& machine) {
    if (!snapshotMemory) snapshotMemory = std::make_unique<std::array<std::uint8_t, 65536>>();
    const Memory& memory = machine.memory();
    for (std::size_t address = 0; address < snapshotMemory->size(); ++address)
        (*snapshotMemory)[address] = memory[address];
    snapshotRegisters = machine.values();
    differing = 0;
    outsideWorld = false;
}

// Brent's way of finding a cycle: a snapshot at steps 1, 2, 4, 8, ..., each later state compared
// with it. Memory is compared through the count of bytes that differ from the snapshot, kept up
// to date write by write, so a step costs a few comparisons.
void Teacher::watchForLoop(const WatchedStep& step, const kestrin& machine) {
    if (!isEnabled(Lesson::ENDLESS_LOOP) || interruptsCanArrive || machine.hasDevices()) return;
    const std::uint8_t op = step.opcode();
    if (!step.interrupt && (op == IN || op == OUT || op == RIM || op == SIM)) outsideWorld = true;
    if (snapshotMemory) {
        for (std::size_t i = 0; i < step.writeCount; ++i) {
            const std::uint16_t address = step.writes[i].address;
            const std::uint8_t old = (*snapshotMemory)[address];
            // The write's old byte: the step's records hold it, the memory now holds the new one.
            const std::uint8_t before = machine.memory().recordedWrites()[i].old;
            differing += (step.writes[i].value != old) ? 1 : 0;
            differing -= (before != old) ? 1 : 0;
        }
    }
    ++stepsWatched;
    if (snapshotMemory && !outsideWorld && differing == 0 && step.after == snapshotRegisters &&
        !step.after.halted) {
        // The run stops the first time a loop is found there; a run resumed past it goes on.
        loopFound = warn(
            Lesson::ENDLESS_LOOP, step.pc,
            "the machine is back in a state it was in (PC " + hex(step.after.pc, 4) +
                ", every register, flag and memory byte the same) with no input that could change the next "
                "round: this loop never ends");
        return;
    }
    if (stepsWatched == nextSnapshot) {
        nextSnapshot *= 2;
        startLoopWatch(machine);
    }
}

void Teacher::beforeStep(const WatchedStep& step) {
    loopFound = false;
    checkFetch(step);
}

void Teacher::afterStep(const WatchedStep& step, const kestrin& machine) {
    checkStack(step, machine);
    checkWrites(step);
    if (!step.interrupt) flagsSet |= machine.flagNote().changed;
    watchForLoop(step, machine);
    previous = step;
}
