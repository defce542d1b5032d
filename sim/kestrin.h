#pragma once
// The simulated 8085 machine and the operations the front ends drive.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "asm/program_loader.h"
#include "log/console_log.h"
#include "sim/cpu.h"

class kestrin : public Cpu {
  public:
    kestrin();
    ~kestrin();
    kestrin(const kestrin&) = delete;
    kestrin& operator=(const kestrin&) = delete;

    Memory& memory() { return ram; }
    RegisterFile& registers() { return *this; }

    void insertData(const std::string& fileName);
    // Assemble, then (only on success) write the bytes into memory with their narration. A failure
    // reports on standard error, throws LoadError and leaves memory and loadedProgram() as they were.
    void loadProgramLines(std::vector<std::string> lines, std::uint16_t startAddress,
                          Syntax syntax = Syntax::STANDARD);
    void loadProgramFile(std::string path, std::uint16_t startAddress, Syntax syntax = Syntax::STANDARD);
    // The last program loaded successfully: its lines with addresses and bytes (lineAddresses()),
    // symbols and start address.
    const Assembly& loadedProgram() const { return program; }
    void setStart(std::uint16_t startAddress, std::string memoryFileName);
    // Fetches the opcode at pc (narrated) and executes it. Does not look at the halted flag.
    void executeNext();
    // Registers, flags, stack pointer, program counter and halted flag to their initial values;
    // memory, interrupt enable, interrupt mask and the port device are kept.
    void reset();
    bool isHalted() const { return halted; }
    // The narration switch behind the window's "Narrate" checkbox and kestrin-run --quiet. Off,
    // nothing of the run is narrated. The CPU rules are Cpu::setRules.
    void setNarration(bool on) { console::setNarrating(on); }
    bool narration() const { return console::narrating(); }

    ProgramLoader loader;
    std::string memoryFile;

  private:
    void writeProgram(std::uint16_t address, std::uint8_t value) { ram.write(address, value); }

    Assembly program;
};
