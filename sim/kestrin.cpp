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
    loader.insertData(*this, fileName);
}

// The loaders write back the address after the program; that goes to this call's own copy.
void kestrin::loadProgramLines(std::vector<std::string> lines, std::uint16_t startAddress) {
    logValue("Loading Program in Main Memory ...", 0, 0, INFO);
    loader.loadLines(*this, std::move(lines), startAddress);
}

void kestrin::loadProgramFile(std::string path, std::uint16_t startAddress) {
    logValue("Loading Program in Main Memory ...", 0, 0, INFO);
    loader.loadFile(*this, path, startAddress);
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
