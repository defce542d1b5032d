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
    attached.push_back({std::move(device), placement.interrupt, false});
    return placed;
}

void DeviceBoard::reset() {
    for (Attached& each : attached) {
        each.device->reset();
        each.outputWas = false;
    }
    heldLevels = {};
}
