#include "sim/device_board.h"

#include <stdexcept>

Device& DeviceBoard::attach(std::unique_ptr<Device> device, const DevicePlacement& placement,
                            Memory& memory) {
    if (!device) throw std::invalid_argument("no device to attach");
    if (placement.firstPort + placement.portCount > ports.size())
        throw std::out_of_range("the device's ports run past port FF");
    if (placement.firstAddress + placement.addressCount > Memory::SIZE)
        throw std::out_of_range("the device's memory range runs past FFFF");
    Device& placed = *device;
    for (unsigned port = placement.firstPort; port < placement.firstPort + placement.portCount; ++port)
        ports[port] = &placed;
    if (placement.addressCount > 0) memory.mapDevice(placement.firstAddress, placement.addressCount, placed);
    // An output already high when the chip is wired is no rising edge.
    Attached entry{std::move(device), {}, placement};
    if (placement.interrupt) entry.wires.push_back({{0, placement.interrupt, nullptr, 0}, placed.output(0)});
    for (const OutputWire& wire : placement.wires)
        entry.wires.push_back({wire, placed.output(wire.pin)});
    attached.push_back(std::move(entry));
    return placed;
}

void DeviceBoard::detach(const Device& device, Memory& memory) {
    memory.unmapDevice(device);
    std::erase_if(attached, [&device](const Attached& each) { return each.device.get() == &device; });
    ports = {};
    for (Attached& each : attached) {
        const DevicePlacement& at = each.placement;
        for (unsigned port = at.firstPort; port < at.firstPort + at.portCount; ++port)
            ports[port] = each.device.get();
        std::erase_if(each.wires, [&device](const Wire& wire) { return wire.to.device == &device; });
    }
}

std::optional<InterruptAcknowledge> DeviceBoard::acknowledge() {
    for (Attached& each : attached)
        if (auto answer = each.device->acknowledge()) return answer;
    return std::nullopt;
}

std::vector<Device*> DeviceBoard::devices() const {
    std::vector<Device*> list;
    for (const Attached& each : attached)
        list.push_back(each.device.get());
    return list;
}

void DeviceBoard::reset() {
    for (Attached& each : attached) {
        each.device->reset();
        for (Wire& wire : each.wires)
            wire.outputWas = each.device->output(wire.to.pin);
    }
    heldLevels = {};
}

bool DeviceBoard::canWake(bool interruptsEnabled) const {
    for (const Attached& each : attached)
        for (const Wire& wire : each.wires)
            if (wire.to.line && (interruptsEnabled || *wire.to.line == InterruptLine::TRAP)) return true;
    return false;
}
