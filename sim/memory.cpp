#include "sim/memory.h"

#include "log/console_log.h"
#include "sim/narration.h"

void Memory::narrateRead(std::uint16_t address, std::uint8_t value) {
    narration::line("Reading Memory[", address, "]: ", value);
}

void Memory::narrateWrite(std::uint16_t address, std::uint8_t value) {
    narration::line("Memory{", address, "} = ", value);
}

Device* Memory::deviceAt(std::uint16_t address) const {
    for (auto range = mapped.rbegin(); range != mapped.rend(); ++range)
        if (address >= range->first && unsigned{address} - range->first < range->count) return range->device;
    return nullptr;
}

std::uint8_t Memory::readMapped(std::uint16_t address) const {
    Device* device = deviceAt(address);
    return device ? device->readMemory(address) : cells[address];
}

bool Memory::writeMapped(std::uint16_t address, std::uint8_t value) {
    Device* device = deviceAt(address);
    if (!device) return false;
    device->writeMemory(address, value);
    if (console::narrating()) narrateWrite(address, value);
    return true;
}
