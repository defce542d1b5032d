#include "sim/memory.h"

#include <iostream>

#include "log/console_log.h"

namespace {

// "Reading Memory[2000]: 3e" and "Memory{2000} = 3e", built whole and written once.
void narrateAccess(std::string_view before, std::uint16_t address, std::string_view between,
                   std::uint8_t value) {
    static std::string line;
    line.assign(before);
    console::appendHex(line, address);
    line.append(between);
    console::appendHex(line, value);
    line += '\n';
    console::writeOut(line);
    std::cout.setf(std::ios::hex, std::ios::basefield);
}

} // namespace

void Memory::narrateRead(std::uint16_t address, std::uint8_t value) {
    narrateAccess("Reading Memory[", address, "]: ", value);
}

void Memory::narrateWrite(std::uint16_t address, std::uint8_t value) {
    narrateAccess("Memory{", address, "} = ", value);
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
