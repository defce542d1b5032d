#pragma once
// A device on the machine's board: a support chip (a parallel port, a timer, an interrupt or
// keyboard controller) or anything else wired to the 8085's buses. It knows neither the processor
// nor another device; the board says where it sits (its ports, its memory range) and which
// interrupt input its output drives.
//
// Every hook has a default that does nothing, so a device overrides only what its chip has:
//   in / out          IN and OUT of one of its ports (the full 8-bit port address)
//   readMemory /      reads and writes of an address in its memory range (memory-mapped
//   writeMemory       registers, or memory of its own)
//   tick              its clock: the T-states the processor spent since the last tick
//   interruptOutput   its interrupt request line, sampled after every instruction
//   output            a chip with several output pins (a timer's OUT0-OUT2, a PPI's INTRA and
//                     INTRB): pin 0 is interruptOutput unless the chip says otherwise
//   drivePins         the board outside sets the pins of one of its ports (switches on an input)
//   acknowledge       INTA: the chip that answers the 8085's interrupt acknowledge puts an
//                     instruction on the bus (an 8259's CALL and vector); none: it does not answer
//   reset             RESET IN (the kit's reset key, a new program)

#include <cstdint>
#include <optional>

// The instruction a chip puts on the data bus during INTA: one byte (RST n) or three (CALL a16).
struct InterruptAcknowledge {
    std::uint8_t bytes[3] = {};
    unsigned size = 0;
};

class Device {
  public:
    Device() = default;
    virtual ~Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The defaults ignore their arguments (named in comments for the reader). A port no chip
    // drives reads FFH on the 8085's bus, as its data lines float high.
    virtual std::uint8_t in(std::uint8_t /*port*/) { return 0xFF; }
    virtual void out(std::uint8_t /*port*/, std::uint8_t /*value*/) {}
    virtual std::uint8_t readMemory(std::uint16_t /*address*/) { return 0xFF; }
    virtual void writeMemory(std::uint16_t /*address*/, std::uint8_t /*value*/) {}
    virtual void tick(std::uint64_t /*tStates*/) {}
    virtual bool interruptOutput() const { return false; }
    virtual bool output(unsigned pin) const { return pin == 0 && interruptOutput(); }
    // Whether the output rose since the board last looked, however briefly (a timer's one-clock
    // pulse between two instructions); looking clears it. Edge-triggered inputs count such pulses.
    virtual bool roseSinceLastLook(unsigned /*pin*/) { return false; }
    virtual void drivePins(std::uint8_t /*port*/, std::uint8_t /*value*/) {}
    // Another chip's output wired to one of this chip's inputs (an 8259's IR0-IR7).
    virtual void setInput(unsigned /*pin*/, bool /*high*/) {}
    virtual std::optional<InterruptAcknowledge> acknowledge() { return std::nullopt; }
    virtual void reset() {}
};
