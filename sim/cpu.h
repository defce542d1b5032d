#pragma once
// The processor core: the register file plus main memory, the interrupt mask, the port device,
// the halted flag and the execution engine.

#include <cstdint>

#include "io/port_device.h"
#include "sim/flags.h"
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

    // The arithmetic and logic unit. Each 8-bit helper computes its result from a and v, rewrites
    // S, Z, P, AC and CY and keeps the unused flag bits; all but cmp8 store the result in a.
    std::uint8_t add8(std::uint8_t v);
    std::uint8_t adc8(std::uint8_t v);
    std::uint8_t sub8(std::uint8_t v);
    std::uint8_t sbb8(std::uint8_t v);
    std::uint8_t and8(std::uint8_t v);
    std::uint8_t or8(std::uint8_t v);
    std::uint8_t xor8(std::uint8_t v);
    std::uint8_t cmp8(std::uint8_t v);
    // Decimal adjust of a after a BCD addition; returns the new a.
    std::uint8_t daa();
    // hl += value; only CY changes.
    void dad(std::uint16_t value);
    // Set or clear Z, S and P from value, each only when its bit is in mask.
    void updateSZP(std::uint8_t value, std::uint8_t mask);
    void updateSZP16(std::uint16_t value, std::uint8_t mask);

    Memory ram;
    InterruptMask interruptMask;
    IO io{"New Port"};
    bool halted = false;

  private:
    // Register operands in the 8085's numbering: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A. Code 6 is M,
    // the memory cell at hl, which each instruction reads or writes itself.
    std::uint8_t& reg(unsigned code);
    // Register pairs: 0 BC, 1 DE, 2 HL (3 is SP or PSW, handled by each instruction).
    RegisterPair& pair(unsigned code);

    // The three operand fetches. pc points at the opcode on entry and after the instruction on exit.
    std::uint8_t fetchByte();
    void fetchPair(RegisterPair& target);
    std::uint16_t fetchAddress();

    // A 16-bit value on the stack: high byte at the higher address, low byte at the lower one.
    void pushWord(std::uint16_t value);
    std::uint16_t popWord();
    // Condition code ccc of the conditional jumps, calls and returns: NZ Z NC C PO PE P M.
    bool conditionHolds(unsigned code) const;
    void setFlag(std::uint8_t flag, bool on);
    void storeArithmeticFlags(std::uint8_t result, bool auxCarry, bool carry);

    // One handler per instruction group; each returns false for an opcode that is not its own.
    bool executeDataTransfer(std::uint8_t opcode);
    bool executeArithmetic(std::uint8_t opcode);
    bool executeLogical(std::uint8_t opcode);
    bool executeBranch(std::uint8_t opcode);
    bool executeStackIoControl(std::uint8_t opcode);
};
