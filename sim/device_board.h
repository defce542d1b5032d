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

// Where a device sits on the board: its ports (portCount from firstPort, none when 0), its memory
// range (addressCount bytes from firstAddress, none when 0; it may not wrap past FFFFH), and the
// interrupt input its output drives, if any.
struct DevicePlacement {
    std::uint8_t firstPort = 0;
    unsigned portCount = 0;
    std::uint16_t firstAddress = 0;
    std::uint32_t addressCount = 0;
    std::optional<InterruptLine> interrupt;
};

class DeviceBoard {
  public:
    // Takes the device and wires it; a later device placed on the same port or address wins. Its
    // memory range is mapped into memory, which must outlive the board's use of it.
    Device& attach(std::unique_ptr<Device> device, const DevicePlacement& placement, Memory& memory);
    bool empty() const { return attached.empty(); }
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
    // RST 6.5 and 5.5 as the devices' outputs hold them now.
    InterruptPins levels() const { return heldLevels; }
    // RESET IN reaches every chip on the board.
    void reset();

  private:
    struct Attached {
        std::unique_ptr<Device> device;
        std::optional<InterruptLine> interrupt;
        bool outputWas = false; // the output at the last sample, for the edge-triggered inputs
    };
    template <typename Raise> void sampleOutputs(Raise& raise) {
        heldLevels = {};
        for (Attached& each : attached) {
            if (!each.interrupt) continue;
            const bool output = each.device->interruptOutput();
            const bool risen = output && !each.outputWas;
            each.outputWas = output;
            switch (*each.interrupt) {
            case InterruptLine::TRAP:
            case InterruptLine::RST7_5:
                if (risen) raise(*each.interrupt);
                break;
            case InterruptLine::RST6_5: heldLevels.high6_5 = heldLevels.high6_5 || output; break;
            case InterruptLine::RST5_5: heldLevels.high5_5 = heldLevels.high5_5 || output; break;
            }
        }
    }

    std::vector<Attached> attached;
    std::array<Device*, 256> ports{};
    InterruptPins heldLevels;
};
