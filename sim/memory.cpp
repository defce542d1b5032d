#include "sim/memory.h"

#include "log/console_log.h"
#include "sim/narration.h"

std::uint8_t Memory::read(std::uint16_t address) {
    const std::uint8_t value = cells[address];
    if (console::narrating()) narration::line("Reading Memory[", address, "]: ", value);
    return value;
}

void Memory::write(std::uint16_t address, std::uint8_t value) {
    if (recorded < MAX_RECORDED) records[recorded++] = {address, cells[address]};
    cells[address] = value;
    if (console::narrating()) narration::line("Memory{", address, "} = ", value);
}
