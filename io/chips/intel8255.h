#pragma once
// The Intel 8255A programmable peripheral interface: three 8-bit ports and a control register at
// four consecutive port addresses (A, B, C, control, as the chip's A1 A0 select them).
//
// Control word, bit 7 = 1 (mode set; every output latch and status flip-flop is cleared):
//     7 1   6-5 group A mode (00 mode 0, 01 mode 1, 1x mode 2)   4 port A in   3 port C upper in
//           2 group B mode (0 or 1)   1 port B in   0 port C lower in          (1 = input)
//   e.g. 80H all outputs, 9BH all inputs, 90H A in and the rest out, 82H B in.
// Control word, bit 7 = 0 (port C bit set/reset): bits 3-1 the bit, bit 0 its new level. In
// mode 1 the same form sets the interrupt enables INTE (PC4 strobed input A, PC6 output A, PC2 B).
//
// Mode 1 (strobed), port C lines by role:
//              group A input   group A output   group B input   group B output
//   INTR           PC3             PC3              PC0             PC0
//   STB / ACK      PC4 STB         PC6 ACK          PC2 STB         PC2 ACK
//   IBF / OBF      PC5 IBF         PC7 OBF          PC1 IBF         PC1 OBF
//   Input: STB low latches the port's pins and sets IBF; STB's rising edge sets INTR when INTE is
//   set; IN of the port clears INTR, then IBF. Output: OUT to the port sets OBF (low on the pin)
//   and clears INTR; ACK low clears OBF; ACK's rising edge sets INTR when INTE is set.
//   Reading port C in mode 1 gives the status: the lines above (INTE where STB/ACK would be) and
//   the remaining port C lines as in mode 0.
// Mode 2 (port A bidirectional) is not built: port A then works as in mode 1 with its direction
// bit, and the difference is said in docs/devices.md.
// The control register cannot be read (the data bus floats: FFH).
//
// Output pins: 0 INTRA (PC3), 1 INTRB (PC0).

#include <array>
#include <cstdint>

#include "io/device.h"

class Intel8255 : public Device {
  public:
    enum Port : unsigned { PORT_A = 0, PORT_B = 1, PORT_C = 2, CONTROL = 3 };
    static constexpr unsigned INTR_A = 0;
    static constexpr unsigned INTR_B = 1;

    explicit Intel8255(std::uint8_t firstPort) : base(firstPort) { reset(); }

    std::uint8_t in(std::uint8_t port) override;
    void out(std::uint8_t port, std::uint8_t value) override;
    bool output(unsigned pin) const override;
    bool interruptOutput() const override { return output(INTR_A); }
    // Switches on a port's pins; in mode 1 a strobed input port latches them only on STB.
    void drivePins(std::uint8_t port, std::uint8_t value) override;
    void reset() override;

    // --- The board's side of the pins ---
    // What the port's pins show: the output latch where the port (or a C line) is an output,
    // the board's pins where it is an input; port C with mode 1's handshake lines.
    std::uint8_t pins(Port port) const;
    // Mode 1: the peripheral strobes a byte into port A or B (STB low, then high).
    void strobe(Port port, std::uint8_t value);
    // Mode 1: the peripheral acknowledges the byte on port A or B (ACK low, then high).
    void acknowledgeOutput(Port port);
    std::uint8_t controlWord() const { return control; }

  private:
    struct Group {            // the mode-1 state of port A's or port B's handshake
        bool strobed = false; // mode 1
        bool input = false;
        bool bufferFull = false; // IBF (input) or OBF as active (output: pin low)
        bool interrupt = false;  // INTR
        bool enabled = false;    // INTE
    };
    struct Lines { // the port C bits of a group's handshake
        unsigned intr, strobeOrAck, bufferFull, inteInput, inteOutput;
    };
    static const Lines LINES[2];

    bool isInput(Port port) const;
    bool cLineIsHandshake(unsigned bit) const;
    bool cLineIsInput(unsigned bit) const;
    void setMode(std::uint8_t word);
    void setBit(unsigned bit, bool level);
    std::uint8_t portC() const;

    std::uint8_t base;
    std::uint8_t control = 0x9B;
    std::array<std::uint8_t, 3> latch{}; // the output latches
    std::array<std::uint8_t, 3> board{}; // the board's pins
    std::array<std::uint8_t, 2> held{};  // mode 1 input latches
    std::array<Group, 2> groups{};
};
