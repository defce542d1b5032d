#include "sim/kestrin.h"

#include <iostream>

#include "log/console_log.h"

kestrin::kestrin() {
    reset();
}

kestrin::~kestrin() {
    std::cerr << "kestrin instance deconstructed\n" << std::flush; // one write, one line
}

void kestrin::insertData(const std::string& fileName) {
    logValue("Insert data in Memory ...", 0, 0, INFO);
    loader.insertData(fileName);
}

// The loaders write back the address after the program; that goes to this call's own copy.
void kestrin::loadProgramLines(std::vector<std::string> lines, std::uint16_t startAddress, Syntax syntax) {
    logValue("Loading Program in Main Memory ...", 0, 0, INFO);
    program =
        loader.loadLines([this](std::uint16_t address, std::uint8_t value) { writeProgram(address, value); },
                         lines, startAddress, syntax);
}

void kestrin::loadProgramFile(std::string path, std::uint16_t startAddress, Syntax syntax) {
    logValue("Loading Program in Main Memory ...", 0, 0, INFO);
    program =
        loader.loadFile([this](std::uint16_t address, std::uint8_t value) { writeProgram(address, value); },
                        path, startAddress, syntax);
}

void kestrin::setStart(std::uint16_t startAddress, std::string memoryFileName) {
    logValue("Executing Program from Main Memory ...", 0, 0, INFO);
    pc = startAddress;
    memoryFile = std::move(memoryFileName);
}

void kestrin::executeNext() {
    execute(ram.read(pc));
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
}

// Placeholders until the debugger's engine side lands: no timing, no journal, no explanations.
std::uint64_t kestrin::tStates() const {
    return 0;
}

void kestrin::setJournal(bool) {}

bool kestrin::stepBack() {
    return false;
}

std::size_t kestrin::undoableSteps() const {
    return 0;
}

const std::vector<std::uint16_t>& kestrin::lastWrites() const {
    static const std::vector<std::uint16_t> none;
    return none;
}

std::string kestrin::explainFlag(Flag) const {
    return "";
}
