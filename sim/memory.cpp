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

std::uint8_t Memory::read(std::uint16_t address) {
    const std::uint8_t value = cells[address];
    if (console::narrating()) narrateAccess("Reading Memory[", address, "]: ", value);
    return value;
}

void Memory::write(std::uint16_t address, std::uint8_t value) {
    if (recorded < MAX_RECORDED) records[recorded++] = {address, cells[address]};
    cells[address] = value;
    if (console::narrating()) narrateAccess("Memory{", address, "} = ", value);
}
