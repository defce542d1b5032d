#include "sim/registers.h"

#include "sim/memory.h"

std::uint8_t StackPointer::push(Memory& memory, std::uint8_t byte) {
    --value;
    memory.write(value, byte);
    return byte;
}

std::uint8_t StackPointer::pop(Memory& memory) {
    const std::uint8_t byte = memory.read(value);
    ++value;
    return byte;
}
