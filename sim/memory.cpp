#include "sim/memory.h"

#include <iostream>

std::uint8_t Memory::read(std::uint16_t address) {
    const std::uint8_t value = cells[address];
    std::cout << std::hex << "Reading Memory[" << unsigned{address} << "]: " << unsigned{value} << std::endl;
    return value;
}

void Memory::write(std::uint16_t address, std::uint8_t value) {
    cells[address] = value;
    std::cout << std::hex << "Memory{" << unsigned{address} << "} = " << unsigned{value} << std::endl;
}
