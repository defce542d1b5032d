#include "board/lab_chips.h"

#include <memory>

#include "board/addon_boards.h"
#include "io/chips/intel8155.h"
#include "io/chips/intel8251.h"
#include "io/chips/intel8253.h"
#include "io/chips/intel8255.h"
#include "io/chips/intel8259.h"
#include "sim/cpu.h"

namespace {

// A chip at `count` ports from the chipLine's address, which must leave them all below 100H.
std::optional<DevicePlacement> portsFrom(const DeviceLine& chipLine, unsigned count, std::string& error) {
    if (chipLine.address + count > 0x100) {
        error = chipLine.kind + " takes " + std::to_string(count) +
                " ports from its address, which would run past FF";
        return std::nullopt;
    }
    DevicePlacement placement;
    placement.firstPort = static_cast<std::uint8_t>(chipLine.address);
    placement.portCount = count;
    return placement;
}

// option=LINE for each output pin: the interrupt input (trap, 7.5, 6.5, 5.5, intr) it drives.
bool wireOutputs(const DeviceLine& chipLine, std::initializer_list<std::string_view> pinOptions,
                 DevicePlacement& placement, std::string& error) {
    unsigned pin = 0;
    for (std::string_view option : pinOptions) {
        if (const auto value = chipLine.value(option)) {
            const auto line = interruptLineNamed(*value);
            const auto request =
                value->size() == 3 && value->starts_with("ir") && (*value)[2] >= '0' && (*value)[2] <= '7';
            if (!line && !request) {
                error = chipLine.kind + ": " + std::string(option) +
                        " is wired to trap, 7.5, 6.5, 5.5, intr or an 8259's ir0-ir7, not \"" +
                        std::string(*value) + "\"";
                return false;
            }
            // An 8259's input is found when the chip is attached (resolveChipInputs).
            placement.wires.push_back({pin, line, nullptr, request ? unsigned((*value)[2] - '0') : 0});
        }
        ++pin;
    }
    return true;
}

// A frequency option in hertz, 1 Hz to 100 MHz; its fallback when absent.
std::optional<std::uint64_t> hertz(const DeviceLine& chipLine, std::string_view option,
                                   std::uint64_t fallback, std::string& error) {
    const auto text = chipLine.value(option);
    if (!text) return fallback;
    const auto value = decimalOption(*text, 100'000'000);
    if (!value || *value == 0) {
        error = chipLine.kind + ": " + std::string(option) +
                " is a frequency in hertz, 1 to 100000000, not \"" + std::string(*text) + "\"";
        return std::nullopt;
    }
    return value;
}

std::optional<PlacedDevice> buildTimer(const DeviceLine& chipLine, std::string& error, bool readBack) {
    if (!onlyOptions(chipLine, {"clock", "cpu", "out0", "out1", "out2"}, error)) return std::nullopt;
    auto placement = portsFrom(chipLine, 4, error);
    const auto clock = hertz(chipLine, "clock", KIT_TIMER_HZ, error);
    const auto cpu = clock ? hertz(chipLine, "cpu", KIT_CPU_HZ, error) : std::nullopt;
    if (!placement || !clock || !cpu || !wireOutputs(chipLine, {"out0", "out1", "out2"}, *placement, error))
        return std::nullopt;
    return PlacedDevice{std::make_unique<Intel8253>(placement->firstPort, *clock, *cpu, readBack),
                        *placement};
}

} // namespace

std::optional<PlacedDevice> buildIntel8255(const DeviceLine& chipLine, std::string& error) {
    if (!onlyOptions(chipLine, {"intra", "intrb", "porta", "portb", "portc"}, error) ||
        !boardOptionsValid(chipLine, error))
        return std::nullopt;
    auto placement = portsFrom(chipLine, 4, error);
    if (!placement || !wireOutputs(chipLine, {"intra", "intrb"}, *placement, error)) return std::nullopt;
    return PlacedDevice{std::make_unique<Intel8255>(placement->firstPort), *placement};
}

std::optional<PlacedDevice> buildIntel8253(const DeviceLine& chipLine, std::string& error) {
    return buildTimer(chipLine, error, false);
}

std::optional<PlacedDevice> buildIntel8254(const DeviceLine& chipLine, std::string& error) {
    return buildTimer(chipLine, error, true);
}

std::optional<PlacedDevice> buildIntel8259(const DeviceLine& chipLine, std::string& error) {
    if (!onlyOptions(chipLine, {"int"}, error)) return std::nullopt;
    auto placement = portsFrom(chipLine, 2, error);
    if (!placement) return std::nullopt;
    const std::string_view wiredTo = chipLine.value("int").value_or("intr");
    const auto line = interruptLineNamed(wiredTo);
    if (!line) {
        error = "8259: int is wired to intr (or trap, 7.5, 6.5, 5.5), not \"" + std::string(wiredTo) + "\"";
        return std::nullopt;
    }
    placement->interrupt = line;
    return PlacedDevice{std::make_unique<Intel8259>(placement->firstPort), *placement};
}

bool resolveChipInputs(const Cpu& machine, DevicePlacement& placement, std::string& error) {
    Intel8259* controller = nullptr;
    for (Device* device : machine.devices().devices())
        if (auto* each = dynamic_cast<Intel8259*>(device)) controller = each;
    for (OutputWire& wire : placement.wires) {
        if (wire.line || wire.device) continue;
        if (!controller) {
            error = "an output wired to ir" + std::to_string(wire.input) +
                    " needs an 8259 on the board first (put its --device before this one)";
            return false;
        }
        wire.device = controller;
    }
    return true;
}

// TxC and RxC at 153.6 kHz: 9600 baud with the x16 factor, the kits' usual setting.
std::optional<PlacedDevice> buildIntel8251(const DeviceLine& chipLine, std::string& error) {
    if (!onlyOptions(chipLine, {"clock", "cpu", "txrdy", "rxrdy"}, error)) return std::nullopt;
    auto placement = portsFrom(chipLine, 2, error);
    const auto clock = placement ? hertz(chipLine, "clock", 153'600, error) : std::nullopt;
    const auto cpu = clock ? hertz(chipLine, "cpu", KIT_CPU_HZ, error) : std::nullopt;
    if (!cpu || !wireOutputs(chipLine, {"txrdy", "rxrdy"}, *placement, error)) return std::nullopt;
    return PlacedDevice{std::make_unique<Intel8251>(placement->firstPort, *clock, *cpu), *placement};
}

// ram=ADDRESS (hexadecimal) places the 256 bytes of RAM; TIMER IN runs at the CPU's clock unless
// clock= says otherwise; timer= wires the inverted TIMER OUT (trap on the kits).
std::optional<PlacedDevice> buildIntel8155(const DeviceLine& chipLine, std::string& error) {
    if (!onlyOptions(chipLine, {"ram", "clock", "cpu", "timer", "porta", "portb", "portc"}, error) ||
        !boardOptionsValid(chipLine, error))
        return std::nullopt;
    auto placement = portsFrom(chipLine, 6, error);
    const auto cpu = placement ? hertz(chipLine, "cpu", KIT_CPU_HZ, error) : std::nullopt;
    const auto clock = cpu ? hertz(chipLine, "clock", *cpu, error) : std::nullopt;
    if (!clock || !wireOutputs(chipLine, {"timer"}, *placement, error)) return std::nullopt;
    if (const auto ram = chipLine.value("ram")) {
        std::string ignored;
        const auto address = parseDeviceLine("RAM@" + std::string(*ram), ignored);
        if (!address || address->address > 0xFF00) {
            error = "8155: ram is the hexadecimal address of its 256 bytes, 0000 to FF00, not \"" +
                    std::string(*ram) + "\"";
            return std::nullopt;
        }
        placement->firstAddress = address->address;
        placement->addressCount = 256;
    }
    return PlacedDevice{
        std::make_unique<Intel8155>(placement->firstPort, placement->firstAddress, *clock, *cpu), *placement};
}
