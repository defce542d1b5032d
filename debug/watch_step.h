#pragma once
// What one step of the machine did, as the debugger's watchers see it: the instruction (or the
// interrupt taken instead), the registers before and after, the memory it read and wrote as
// data, the port it used and the T-states it took. Instruction fetches are not data reads.

#include <array>
#include <cstdint>

#include "sim/registers.h"

class kestrin;

struct MemoryAccess {
    std::uint16_t address;
    std::uint8_t value; // the byte read, or the byte the write left
};

struct WatchedStep {
    std::uint16_t pc = 0;       // the instruction's address (where the interrupt came)
    bool interrupt = false;     // an interrupt was taken instead of the instruction at pc
    std::uint8_t bytes[3] = {}; // opcode and operand bytes as they stood before the step
    std::uint8_t size = 1;
    RegisterValues before;
    RegisterValues after;
    std::uint64_t tStates = 0; // the step's own
    std::uint8_t readCount = 0, writeCount = 0;
    std::array<MemoryAccess, 4> reads{};
    std::array<MemoryAccess, 4> writes{};
    bool portIn = false, portOut = false;
    std::uint8_t port = 0, portValue = 0;

    std::uint8_t opcode() const { return bytes[0]; }
    // The address the step moved to when it did not fall through to the next instruction.
    bool fellThrough() const { return !interrupt && after.pc == static_cast<std::uint16_t>(pc + size); }
};

// The 8085's stack instructions, by opcode.
namespace stack_kind {
// PUSH, CALL, a conditional call, RST: a word goes onto the stack (a conditional call only when
// taken: SP moved down by two).
bool pushes(const WatchedStep& step);
// POP, RET, a conditional return that was taken.
bool pops(const WatchedStep& step);
// Jcc, Ccc, Rcc: the flag the condition tests, as FLAG_Z, FLAG_CY, FLAG_P or FLAG_S; 0 for any
// other opcode.
std::uint8_t testedFlag(std::uint8_t opcode);
} // namespace stack_kind

// Fills a WatchedStep around one step: begin() before it, end() after it.
class StepWatch {
  public:
    void begin(const kestrin& machine);
    const WatchedStep& end(const kestrin& machine);
    const WatchedStep& step() const { return current; }

  private:
    void noteDataReads(const Memory& memory);
    void addRead(const Memory& memory, std::uint16_t address);
    WatchedStep current;
    std::uint64_t tStatesBefore = 0;
};
