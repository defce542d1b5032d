#pragma once
// The processor core: the register file plus main memory, the interrupt mask, the port device,
// the halted flag and the execution engine.

#include <cstdint>

#include "io/port_device.h"
#include "sim/memory.h"
#include "sim/registers.h"

// The byte written by SIM and read back by RIM.
class InterruptMask {
  public:
    std::uint8_t get() const { return value; }
    void set(std::uint8_t newValue) { value = newValue; }

  private:
    std::uint8_t value = 0;
};

class Cpu : public RegisterFile {
  public:
    Cpu() = default;

    // Carries out one instruction whose opcode has already been fetched; pc still points at it.
    void execute(std::uint8_t opcode);

    Memory ram;
    InterruptMask interruptMask;
    IO io{"New Port"};
    bool halted = false;
};
