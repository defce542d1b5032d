#pragma once
// The 8085's registers: seven 8-bit registers, the pairs that view them as 16-bit values, the
// flags byte, the program counter and the stack pointer.

#include <cstdint>
#include <optional>

#include "sim/interrupts.h"

class Memory;

// A 16-bit view of two registers of the same object, high byte first. It keeps no value of its
// own: writing the pair writes the two registers, and a change of either register shows through.
class RegisterPair {
  public:
    RegisterPair(std::uint8_t& high, std::uint8_t& low) : high(high), low(low) {}
    RegisterPair(const RegisterPair&) = delete;
    RegisterPair& operator=(const RegisterPair&) = delete;

    std::uint16_t get() const { return static_cast<std::uint16_t>((high << 8) | low); }
    void set(std::uint16_t value) {
        high = static_cast<std::uint8_t>(value >> 8);
        low = static_cast<std::uint8_t>(value & 0xFF);
    }

  private:
    std::uint8_t& high;
    std::uint8_t& low;
};

// The stack pointer. The 8085 stack grows down: a push first decrements the pointer, then writes;
// a pop reads, then increments. Both wrap modulo 65536 and narrate their memory access.
class StackPointer {
  public:
    std::uint16_t get() const { return value; }
    void set(std::uint16_t newValue) { value = newValue; }
    StackPointer& operator=(std::uint16_t newValue) {
        value = newValue;
        return *this;
    }
    std::uint16_t operator++(int) { return value++; }
    std::uint16_t operator--(int) { return value--; }
    StackPointer& operator--() {
        --value;
        return *this;
    }

    std::uint8_t push(Memory& memory, std::uint8_t byte);
    std::uint8_t pop(Memory& memory);

  private:
    std::uint16_t value = 0;
};

// The byte written by SIM and read back by RIM.
class InterruptMask {
  public:
    std::uint8_t get() const { return value; }
    void set(std::uint8_t newValue) { value = newValue; }

  private:
    std::uint8_t value = 0;
};

// Everything of the processor that an instruction can change besides memory, as plain values
// that can be copied and compared: what the undo journal keeps, what the window compares to show
// a change, what the STATE line prints. A piece of processor state added here is kept, compared
// and restored everywhere at once.
struct RegisterValues {
    std::uint8_t a = 0, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
    std::uint8_t flags = 0;
    std::uint16_t sp = 0xFFFF;
    std::uint16_t pc = 0;
    std::uint8_t interruptsEnabled = 0;
    std::uint8_t interruptMask = 0;
    bool halted = false;
    InterruptState interrupts;
    std::optional<std::uint8_t> endedAtRestart = std::nullopt;
    bool operator==(const RegisterValues&) const = default;
};

// The registers, flags, stack pointer, program counter and interrupt state.
class RegisterFile {
  public:
    RegisterFile() = default;
    // The pairs refer to this object's own registers, so a copy would alias the original; values()
    // and assign() copy the state itself.
    RegisterFile(const RegisterFile&) = delete;
    RegisterFile& operator=(const RegisterFile&) = delete;

    RegisterValues values() const {
        return {a,
                b,
                c,
                d,
                e,
                h,
                l,
                flags,
                sp.get(),
                pc,
                interruptsEnabled,
                interruptMask.get(),
                halted,
                interrupts,
                endedAtRestart};
    }
    void assign(const RegisterValues& v) {
        a = v.a;
        b = v.b;
        c = v.c;
        d = v.d;
        e = v.e;
        h = v.h;
        l = v.l;
        flags = v.flags;
        sp = v.sp;
        pc = v.pc;
        interruptsEnabled = v.interruptsEnabled;
        interruptMask.set(v.interruptMask);
        halted = v.halted;
        endedAtRestart = v.endedAtRestart;
        interrupts = v.interrupts;
    }

    std::uint8_t a = 0;
    std::uint8_t b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
    std::uint16_t pc = 0;
    std::uint8_t flags = 0;
    std::uint8_t interruptsEnabled = 0;
    RegisterPair bc{b, c};
    RegisterPair de{d, e};
    RegisterPair hl{h, l};
    StackPointer sp;
    // Written by SIM, read by RIM.
    InterruptMask interruptMask;
    // Set by HLT, cleared by a reset.
    bool halted = false;
    // The RST chosen as the program's end was executed (halted is set too): the program is over,
    // and no interrupt wakes it. Cleared by a reset or a new PC.
    std::optional<std::uint8_t> endedAtRestart;
    // The Intel 8085's interrupt inputs, serial pins and masks (used under the Intel 8085 rules).
    InterruptState interrupts;
};
