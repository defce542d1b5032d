#include <iostream>

#include "log/console_log.h"
#include "sim/cpu.h"

void Cpu::execute(std::uint8_t opcode) {
    std::cout << std::hex << "Executing Opcode: " << unsigned{opcode} << std::endl;
    switch (opcode) {
    case 0x00: // NOP
        ++pc;
        logValue("NOP executed. No operation performed.", 0, 0, INFO);
        break;
    default: std::cout << "Unknown Opcode: " << unsigned{opcode} << std::endl; break;
    }
}
