#pragma once
// The Intel 8259A programmable interrupt controller as an 8085 uses it: eight requests IR0-IR7 in,
// one INT out to the processor's INTR, and the answer to INTA: a CALL to the request's vector.
// Two port addresses: A0 = 0 at the first, A0 = 1 at the second.
//
// Initialisation (ICW1 starts it, at A0 = 0 with D4 = 1):
//   ICW1  7-5 A7-A5 of the vectors   4 1   3 LTIM (1 level, 0 edge)   2 ADI (1: vectors 4 bytes
//         apart, 0: 8 apart)   1 SNGL (1: no ICW3)   0 IC4 (1: ICW4 follows)
//   ICW2  (A0 = 1) A15-A8 of the vectors
//   ICW3  (A0 = 1, cascaded only) accepted and not used: one controller, no slaves
//   ICW4  (A0 = 1) 1 AEOI (end of interrupt on the last INTA); 0 uPM must be 0 for the 8085
// Operation:
//   OCW1  (A0 = 1) the mask register IMR (1 = masked)
//   OCW2  (A0 = 0, D4 D3 = 00) 7-5 R SL EOI: 001 non-specific EOI, 011 specific EOI of level
//         L2-L0, 101 rotate on non-specific EOI, 111 rotate on specific EOI, 110 set the lowest
//         priority to L2-L0, 100 / 000 rotate in AEOI on / off
//   OCW3  (A0 = 0, D4 D3 = 01) 1-0 RR RIS: 10 the next read at A0 = 0 gives IRR, 11 ISR
//   Reading A0 = 1 gives IMR.
// The vector of level n: with ADI = 1, A15-A5 and n in A4-A2; with ADI = 0, A15-A6 and n in
// A5-A3. Fully nested: a request is passed to INT only when it outranks every level in service;
// IR0 ranks first until a rotation changes that. Edge-triggered: a rising edge sets IRR, which
// holds until INTA. Level-triggered: IRR follows the line.
// Not built: poll, special mask and special fully nested modes, cascading.

#include <cstdint>

#include "io/device.h"

class Intel8259 : public Device {
  public:
    explicit Intel8259(std::uint8_t firstPort) : base(firstPort) { reset(); }

    std::uint8_t in(std::uint8_t port) override;
    void out(std::uint8_t port, std::uint8_t value) override;
    // INT: a request the nesting and the mask let through.
    bool interruptOutput() const override { return nextLevel() >= 0; }
    void setInput(unsigned pin, bool high) override;
    std::optional<InterruptAcknowledge> acknowledge() override;
    void reset() override;

    std::uint8_t irr() const { return requests; }
    std::uint8_t isr() const { return inService; }
    std::uint8_t imr() const { return masks; }
    bool initialised() const { return stage == Stage::READY; }
    // The CALL address of level n.
    std::uint16_t vectorOf(unsigned level) const;

  private:
    enum class Stage { WAITING, ICW2, ICW3, ICW4, READY };

    void command(std::uint8_t value); // A0 = 0
    void data(std::uint8_t value);    // A0 = 1
    void endOfInterrupt(std::uint8_t ocw2);
    // The level that INT stands for now, or -1.
    int nextLevel() const;
    // The level in service with the highest priority, or -1.
    int highestInService() const;
    // Rank of a level: 0 the highest, given the current rotation.
    unsigned rank(unsigned level) const { return (level + 8 - highest) % 8; }

    std::uint8_t base;
    Stage stage = Stage::WAITING;
    std::uint8_t icw1 = 0;
    std::uint8_t vectorHigh = 0;
    bool autoEoi = false;
    bool rotateInAutoEoi = false;
    bool readIsr = false;
    std::uint8_t requests = 0;  // IRR
    std::uint8_t inService = 0; // ISR
    std::uint8_t masks = 0;     // IMR
    std::uint8_t lines = 0;     // the IR pins as they are now
    unsigned highest = 0;       // the level that ranks first
};
