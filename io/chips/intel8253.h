#pragma once
// The Intel 8253 programmable interval timer and its successor the 8254: three 16-bit down
// counters at the first three port addresses, the control register at the fourth.
//
// Control word:  7-6 SC counter (11: the 8254's read-back)   5-4 RW (00 counter latch, 01 LSB
//                only, 10 MSB only, 11 LSB then MSB)   3-1 M mode 0-5 (110 and 111 are 2 and 3)
//                0 BCD (1: four decade digits, 0000 counting as 10000)
// Writing a counter's control word sets its mode and OUT (low in mode 0, high in the others) and
// waits for a count. A count is loaded into the counting element on the next CLK pulse, which
// does not count. A count of 0 is the largest: 10000H, or 10000 in BCD.
//
//   mode 0  interrupt on terminal count: OUT goes high N+1 pulses after the count is written
//   mode 1  one-shot: a GATE rising edge starts an OUT low pulse of N clocks
//   mode 2  rate generator: OUT low for one clock in every N
//   mode 3  square wave: OUT high for (N+1)/2 clocks and low for N/2, period N
//   mode 4  software strobe: OUT low for one clock N+1 pulses after the count is written
//   mode 5  hardware strobe: the same, N+1 pulses after a GATE rising edge
// GATE low stops modes 0, 2, 3 and 4 from counting (and drives OUT high in 2 and 3); GATE is
// high unless the board says otherwise.
//
// Reading a counter gives its count in its RW form (LSB then MSB alternate in RW 11). The counter
// latch command (RW 00) holds the count until it is read. The 8254's read-back (11 C S c2 c1 c0 0,
// C and S active low) latches the count and/or the status of the counters chosen; the status is
// read first:  7 OUT  6 NULL COUNT (a count written and not yet loaded)  5-0 the control word's
// RW, M and BCD.
//
// The chip's CLK comes from the board: clockHz of the counters against cpuHz of the processor's
// T-states. Output pins 0-2 are OUT0-OUT2.

#include <array>
#include <cstdint>

#include "io/device.h"

class Intel8253 : public Device {
  public:
    // readBack: an 8254.
    Intel8253(std::uint8_t firstPort, std::uint64_t clockHz, std::uint64_t cpuHz, bool readBack);

    std::uint8_t in(std::uint8_t port) override;
    void out(std::uint8_t port, std::uint8_t value) override;
    void tick(std::uint64_t tStates) override;
    bool output(unsigned pin) const override { return pin < 3 && counters[pin].out; }
    bool interruptOutput() const override { return output(0); }
    void setInput(unsigned pin, bool high) override { setGate(pin, high); }
    bool roseSinceLastLook(unsigned pin) override;
    void reset() override;

    // CLK pulses straight to every counter, as the board's clock would give them.
    void pulse(std::uint64_t count);
    void setGate(unsigned counter, bool high);
    std::uint64_t clockHz() const { return chipHz; }

  private:
    struct Counter {
        std::uint8_t control = 0; // RW, M and BCD as written (bits 5-0)
        unsigned mode = 0;
        bool bcd = false;
        bool out = false;
        bool gate = true;
        bool triggered = false;   // a GATE rising edge not yet seen by a clock
        bool counting = false;    // the counting element holds a count
        bool loadPending = false; // a count written, to be loaded on the next CLK
        bool nullCount = false;
        bool writeHigh = false;  // RW 11: the next byte written is the MSB
        bool readHigh = false;   // RW 11: the next byte read is the MSB
        bool extraClock = false; // mode 3, odd count: the high half is one clock longer
        bool strobeLow = false;  // modes 4 and 5: OUT is in its one-clock low pulse
        bool armed = false;      // modes 4 and 5: the count has not yet reached 0 since loaded
        bool rose = false;       // OUT went high since the board last looked
        unsigned written = 0;    // the count register as written so far
        unsigned initial = 0;    // the count register loaded last
        unsigned element = 0;    // the counting element
        bool countLatched = false;
        unsigned latchedCount = 0;
        bool latchedHigh = false; // the latched count's LSB has been read (RW 11)
        bool statusLatched = false;
        std::uint8_t latchedStatus = 0;
    };

    unsigned modulus(const Counter& c) const { return c.bcd ? 10000 : 0x10000; }
    void program(Counter& c, std::uint8_t word);
    void writeCount(Counter& c, std::uint8_t value);
    std::uint8_t readCount(Counter& c);
    void readBackCommand(std::uint8_t word);
    void latchCount(Counter& c);
    void clock(Counter& c);
    static void setOut(Counter& c, bool high) {
        if (high && !c.out) c.rose = true;
        c.out = high;
    }
    void load(Counter& c);
    unsigned decremented(const Counter& c, unsigned by) const;
    std::uint8_t status(const Counter& c) const;

    std::uint8_t base;
    std::uint64_t chipHz;
    std::uint64_t cpuHz;
    bool hasReadBack;
    std::uint64_t phase = 0; // T-states times chipHz not yet worth a whole CLK pulse
    std::array<Counter, 3> counters{};
};
