#include "sim/memory.h"

#include "log/console_log.h"
#include "sim/narration.h"

void Memory::narrateRead(std::uint16_t address, std::uint8_t value) {
    narration::line("Reading Memory[", address, "]: ", value);
}

void Memory::narrateWrite(std::uint16_t address, std::uint8_t value) {
    narration::line("Memory{", address, "} = ", value);
}

const Memory::MappedRange* Memory::rangeAt(std::uint16_t address) const {
    for (auto range = mapped.rbegin(); range != mapped.rend(); ++range)
        if (address >= range->first && unsigned{address} - range->first < range->count) return &*range;
    return nullptr;
}

std::uint8_t Memory::readMapped(std::uint16_t address) const {
    const MappedRange* range = rangeAt(address);
    return range && range->device ? range->device->readMemory(address) : cells[address];
}

bool Memory::writeMapped(std::uint16_t address, std::uint8_t value) {
    const MappedRange* range = rangeAt(address);
    if (!range) return false;
    if (range->device) {
        range->device->writeMemory(address, value);
        if (console::narrating()) narrateWrite(address, value);
    } else if (range->romWrites == RomWrites::REFUSED && console::narrating())
        narration::line("Memory{", address, "} = ", value, " refused: ROM");
    return true;
}
