#include "sim/kestrin.h"

#include <algorithm>
#include <iostream>

#include "log/console_log.h"
#include "sim/flag_explanation.h"

kestrin::kestrin() {
    reset();
}

kestrin::~kestrin() {
    // The farewell belongs to the narration: a quiet run (kestrin-run --quiet, the window with
    // narration off) that went well leaves standard error empty.
    if (console::narrating())
        std::cerr << "kestrin instance deconstructed\n" << std::flush; // one write, one line
}

void kestrin::insertData(const std::string& fileName) {
    logValue("Insert data in Memory ...", 0, 0, INFO);
    loader.insertData(fileName);
}

// The loaders write back the address after the program; that goes to this call's own copy.
void kestrin::loadProgramLines(std::vector<std::string> lines, std::uint16_t startAddress, Syntax syntax,
                               NumberRadix radix, std::vector<std::size_t> shownLineNumbers,
                               AssemblyProgress progress) {
    logValue("Loading Program in Main Memory ...", 0, 0, INFO);
    program = loader.loadLines(
        [this](std::uint16_t address, std::uint8_t value) { writeProgram(address, value); }, lines,
        startAddress, syntax, radix, std::move(shownLineNumbers), std::move(progress));
    forgetHistory();
}

void kestrin::loadProgramFile(std::string path, std::uint16_t startAddress, Syntax syntax, NumberRadix radix,
                              AssemblyProgress progress) {
    logValue("Loading Program in Main Memory ...", 0, 0, INFO);
    program =
        loader.loadFile([this](std::uint16_t address, std::uint8_t value) { writeProgram(address, value); },
                        path, startAddress, syntax, radix, std::move(progress));
    forgetHistory();
}

void kestrin::loadProgramImage(const std::string& path, ProgramFormat format) {
    logValue("Loading Program in Main Memory ...", 0, 0, INFO);
    program = loadImageFile(
        [this](std::uint16_t address, std::uint8_t value) { writeProgram(address, value); }, path, format);
    forgetHistory();
}

void kestrin::setStart(std::uint16_t startAddress, std::string memoryFileName) {
    logValue("Executing Program from Main Memory ...", 0, 0, INFO);
    pc = startAddress;
    memoryFile = std::move(memoryFileName);
}

// With the journal on, the state before the instruction goes into the next slot of the ring
// first, and the bytes the instruction wrote (with their old values) after it. Under the Intel
// 8085's rules an interrupt the lines ask for is taken instead of the next instruction, as its
// own step.
void kestrin::executeNext() {
    if (observer == nullptr) return executeUnobserved();
    observer->beforeStep(*this);
    executeUnobserved();
    observer->afterStep(*this);
}

void kestrin::executeUnobserved() {
    if (journal.empty()) {
        executeStep(nullptr);
        return;
    }
    UndoEntry& entry = *beginUndoEntry();
    executeStep(&entry);
    entry.edit = false;
    commitUndoEntry(entry, ram.recordedWrites(), ram.recordedCount());
}

kestrin::Burst kestrin::run(std::uint64_t maxSteps, CodeRange range) {
    Burst burst;
    if (!console::narrating() && journal.empty() && observer == nullptr && bareMachine()) {
        // Under the other rules nothing sets the delay after EI that executeStep clears.
        interrupts.enableDelay = false;
        burst.steps = runBare(maxSteps, range, burst.lastPc);
        return burst;
    }
    while (burst.steps < maxSteps && !halted && range.holds(pc)) {
        burst.lastPc = pc;
        executeNext();
        ++burst.steps;
        if (stopRequested()) break; // a watchpoint or an endless loop
    }
    return burst;
}

void kestrin::executeStep(UndoEntry* entry) {
    ram.forgetWrites();
    const std::uint64_t before = tStateCount;
    if (!(isIntel8085Chip(rules()) && enterInterrupt())) {
        interrupts.enableDelay = false;
        const std::uint8_t opcode = ram.read(pc);
        if (entry) rememberPortWrite(*entry, opcode);
        execute(opcode);
    }
    clockDevices(before);
}

kestrin::UndoEntry* kestrin::beginUndoEntry() {
    if (journal.empty()) return nullptr;
    UndoEntry& entry = journal[journalNext];
    rememberState(entry);
    return &entry;
}

void kestrin::commitUndoEntry(UndoEntry& entry, const Memory::WriteRecord* writes, std::size_t count) {
    entry.writeCount = static_cast<std::uint8_t>(count);
    std::copy_n(writes, count, entry.writes);
    journalNext = (journalNext + 1) % UNDO_DEPTH;
    if (journalCount < UNDO_DEPTH) ++journalCount;
}

// An edit keeps the last instruction's written bytes and flag note on show: it is not an
// instruction. The interrupt state is the machine's own and is not edited.
void kestrin::editRegisters(const RegisterValues& edited) {
    UndoEntry* entry = beginUndoEntry();
    RegisterValues next = edited;
    next.interruptsEnabled = interruptsEnabled;
    next.interruptMask = interruptMask.get();
    next.interrupts = interrupts;
    if (edited.pc != pc) {
        next.halted = false;
        next.endedAtRestart.reset();
    } else {
        next.endedAtRestart = endedAtRestart;
    }
    assign(next);
    if (!entry) return;
    entry->edit = true;
    commitUndoEntry(*entry, nullptr, 0);
}

void kestrin::editMemory(std::uint16_t address, std::uint8_t value) {
    UndoEntry* entry = beginUndoEntry();
    const Memory::WriteRecord write{address, ram[address]};
    ram[address] = value;
    if (!entry) return;
    entry->edit = true;
    commitUndoEntry(*entry, &write, 1);
}

bool kestrin::undoesEdit() const {
    return journalCount > 0 && journal[journalSlotBefore(journalNext)].edit;
}

// OUT replaces the byte its port latched; the journal keeps the one it replaces.
void kestrin::rememberPortWrite(UndoEntry& entry, std::uint8_t opcode) const {
    constexpr std::uint8_t OUT = 0xD3;
    entry.wroteOutput = opcode == OUT;
    if (!entry.wroteOutput) return;
    entry.outputPort = ram[static_cast<std::uint16_t>(pc + 1)];
    entry.outputBefore = latches.outputs[entry.outputPort];
}

void kestrin::reset() {
    a = b = c = d = e = h = l = 0;
    bc.set(0);
    de.set(0);
    hl.set(0);
    pc = 0;
    sp = 0xFFFF;
    flags = clearedFlags();
    halted = false;
    endedAtRestart.reset();
    tStateCount = 0;
    note = FlagNote{};
    // A new start, as RESET IN gives the chip: IE off, the interrupt logic as at power-on (no
    // request, the RST 7.5 latch clear, the masks clear), no port output latched, and every chip
    // on the board reset. What the user wired (switches, held lines, SID, the stop RST) stays.
    interruptsEnabled = 0;
    interruptMask.set(0);
    interrupts.resetIn();
    latches.outputs.fill(std::nullopt);
    resetDevices();
    portActivity.clear();
    ram.forgetWrites();
    clearJournal();
}

// The ring is allocated whole when the journal is switched on (about 5 MB) and given back when
// it is switched off.
void kestrin::setJournal(bool on) {
    if (on == !journal.empty()) return;
    if (on)
        journal.resize(UNDO_DEPTH);
    else
        std::vector<UndoEntry>().swap(journal);
    clearJournal();
}

void kestrin::clearJournal() {
    journalNext = 0;
    journalCount = 0;
}

void kestrin::rememberState(UndoEntry& entry) const {
    entry.tStates = tStateCount;
    entry.registers = values();
    entry.rules = rules();
    entry.note = note;
    entry.wroteOutput = false;
}

// The rules chosen since stay: the flags come back in their layout.
void kestrin::restoreState(const UndoEntry& entry) {
    tStateCount = entry.tStates;
    assign(entry.registers);
    flags = translateFlags(entry.registers.flags, entry.rules, rules());
    note = entry.note;
    if (entry.wroteOutput) latches.outputs[entry.outputPort] = entry.outputBefore;
}

// The writes are undone last first, so a byte written twice gets its oldest value back. The
// last writes and the flag note become those of the instruction before, as far as the journal
// still holds it.
bool kestrin::stepBack() {
    if (journalCount == 0) return false;
    journalNext = journalSlotBefore(journalNext);
    --journalCount;
    const UndoEntry& entry = journal[journalNext];
    for (std::size_t i = entry.writeCount; i-- > 0;)
        ram[entry.writes[i].address] = entry.writes[i].old;
    restoreState(entry);
    // An edit leaves the marks of the instruction before it as they were.
    if (entry.edit) return true;
    ram.forgetWrites();
    if (journalCount > 0) {
        const UndoEntry& before = journal[journalSlotBefore(journalNext)];
        if (!before.edit) ram.recordWrites(before.writes, before.writeCount);
    }
    return true;
}

std::size_t kestrin::undoableSteps() const {
    return journalCount;
}

const std::vector<std::uint16_t>& kestrin::lastWrites() const {
    writtenAddresses.clear();
    for (std::size_t i = 0; i < ram.recordedCount(); ++i)
        writtenAddresses.push_back(ram.recordedWrites()[i].address);
    return writtenAddresses;
}

// The flag's state is read from the flags byte the rule left, in the layout of the rules in use.
std::string kestrin::explainFlag(Flag flag) const {
    static constexpr std::uint8_t NAMED[] = {FLAG_S, FLAG_Z, FLAG_AC, FLAG_P, FLAG_CY};
    static constexpr std::uint8_t FlagLayout::*PLACED[] = {&FlagLayout::s, &FlagLayout::z, &FlagLayout::ac,
                                                           &FlagLayout::p, &FlagLayout::cy};
    const auto index = static_cast<std::size_t>(flag);
    const bool isSet = (flags & flagLayout().*PLACED[index]) != 0;
    return explainFlagNote(note, NAMED[index], isSet, rules());
}
