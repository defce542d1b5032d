#pragma once
// The devices wired to the machine, by address: which device answers IN and OUT of each port,
// which owns each memory-mapped range, whose clock runs with the processor's and which interrupt
// input each device's output drives. The engine consults it; with nothing attached the machine
// runs as a bare 8085, and a memory access costs one comparison more than a plain array access.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "io/device.h"
#include "sim/interrupts.h"
#include "sim/memory.h"

// One output pin of a chip wired to an interrupt input of the processor, or to an input pin of
// another chip on the board (a timer's OUT to an 8259's IR3).
struct OutputWire {
    unsigned pin = 0;
    std::optional<InterruptLine> line;
    Device* device = nullptr;
    unsigned input = 0;
};

// Where a device sits on the board: its ports (portCount from firstPort, none when 0), its memory
// range (addressCount bytes from firstAddress, none when 0; it may not wrap past FFFFH), the
// interrupt input its output (pin 0) drives, if any, and the wires of its other outputs.
struct DevicePlacement {
    std::uint8_t firstPort = 0;
    unsigned portCount = 0;
    std::uint16_t firstAddress = 0;
    std::uint32_t addressCount = 0;
    std::optional<InterruptLine> interrupt;
    std::vector<OutputWire> wires{};
};

class DeviceBoard {
  public:
    // Takes the device and wires it; a later device placed on the same port or address wins. Its
    // memory range is mapped into memory, which must outlive the board's use of it.
    Device& attach(std::unique_ptr<Device> device, const DevicePlacement& placement, Memory& memory);
    bool empty() const { return attached.empty(); }
    // Takes the device off the board: its ports go back to the device placed there before it (or to
    // the bench), its memory range to memory, and no other chip's output drives it any more.
    void detach(const Device& device, Memory& memory);
    // The device that answers IN and OUT of port, or null: the bench's switches and latches do.
    Device* atPort(std::uint8_t port) const { return ports[port]; }

    // The clock ran tStates: every device ticks, then each interrupt output is sampled. A rising
    // edge of an output wired to TRAP or RST 7.5 is passed to raise; outputs wired to RST 6.5 or
    // 5.5 are levels, read by levels().
    template <typename Raise> void tick(std::uint64_t tStates, Raise&& raise) {
        for (Attached& each : attached)
            each.device->tick(tStates);
        sampleOutputs(raise);
    }
    // RST 6.5, 5.5 and INTR as the devices' outputs hold them now.
    InterruptPins levels() const { return heldLevels; }
    // RESET IN reaches every chip on the board.
    void reset();
    // INTA: the first chip that answers puts its instruction on the bus.
    std::optional<InterruptAcknowledge> acknowledge();
    // Whether an output is wired where it could wake a halted processor: to TRAP, or with
    // interrupts enabled to any input.
    bool canWake(bool interruptsEnabled) const;
    // The chips in the order they were attached.
    std::vector<Device*> devices() const;

  private:
    struct Wire {
        OutputWire to;
        bool outputWas = false; // the output at the last sample, for the edge-triggered inputs
    };
    struct Attached {
        std::unique_ptr<Device> device;
        std::vector<Wire> wires;
        DevicePlacement placement;
    };
    template <typename Raise> void sampleOutputs(Raise& raise) {
        heldLevels = {};
        for (Attached& each : attached)
            for (Wire& wire : each.wires) {
                const bool output = each.device->output(wire.to.pin);
                const bool pulsed = each.device->roseSinceLastLook(wire.to.pin);
                const bool risen = (output && !wire.outputWas) || pulsed;
                wire.outputWas = output;
                if (wire.to.device) passOn(*wire.to.device, wire.to.input, output, risen);
                if (wire.to.line) reach(*wire.to.line, output, risen, raise);
            }
    }
    // Another chip's input sees the level, and a pulse it missed as a low-high edge.
    static void passOn(Device& target, unsigned input, bool output, bool risen) {
        if (risen) {
            target.setInput(input, false);
            target.setInput(input, true);
        }
        target.setInput(input, output);
    }
    template <typename Raise> void reach(InterruptLine line, bool output, bool risen, Raise& raise) {
        switch (line) {
        case InterruptLine::TRAP:
        case InterruptLine::RST7_5:
            if (risen) raise(line);
            break;
        case InterruptLine::RST6_5: heldLevels.high6_5 = heldLevels.high6_5 || output; break;
        case InterruptLine::RST5_5: heldLevels.high5_5 = heldLevels.high5_5 || output; break;
        case InterruptLine::INTR: heldLevels.highIntr = heldLevels.highIntr || output; break;
        }
    }

    std::vector<Attached> attached;
    std::array<Device*, 256> ports{};
    InterruptPins heldLevels;
};
