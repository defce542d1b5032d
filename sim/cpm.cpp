#include "sim/cpm.h"

#include <stdexcept>
#include <string>

namespace cpm {

namespace {

constexpr std::uint8_t JMP = 0xC3;
constexpr std::uint8_t RET = 0xC9;
constexpr std::uint8_t PRINT_CHARACTER = 2;
constexpr std::uint8_t PRINT_STRING = 9;
// A text without its "$" would otherwise run round memory for ever.
constexpr std::size_t MAX_STRING = 0x10000;

// The answer to one BDOS call, made when the program reaches the trap; the RET there returns to
// the caller.
void answerBdos(kestrin& machine, const std::function<void(std::string_view)>& print) {
    if (machine.c == PRINT_CHARACTER) {
        const char character = static_cast<char>(machine.e);
        print(std::string_view(&character, 1));
    } else if (machine.c == PRINT_STRING) {
        const Memory& memory = machine.memory();
        std::string text;
        for (std::uint16_t at = machine.de.get(); memory[at] != '$' && text.size() < MAX_STRING; ++at)
            text += static_cast<char>(memory[at]);
        print(text);
    }
}

} // namespace

void load(kestrin& machine, const std::vector<std::uint8_t>& program) {
    if (program.empty())
        throw std::invalid_argument("the file is empty: a CP/M program needs at least one instruction");
    if (program.size() > MAX_PROGRAM_SIZE) throw std::length_error(SIZE_LIMIT);
    Memory& memory = machine.memory();
    for (std::size_t i = 0; i < program.size(); ++i)
        memory[PROGRAM_START + i] = program[i];
    memory[BDOS_ENTRY] = JMP;
    memory[BDOS_ENTRY + 1] = BDOS_TRAP & 0xFF;
    memory[BDOS_ENTRY + 2] = BDOS_TRAP >> 8;
    memory[BDOS_TRAP] = RET;
    machine.pc = PROGRAM_START;
}

Run run(kestrin& machine, std::uint64_t maxSteps, const std::function<void(std::string_view)>& print) {
    Run result;
    while (result.steps < maxSteps) {
        if (machine.pc == 0) {
            result.ended = true;
            break;
        }
        if (machine.pc == BDOS_TRAP) answerBdos(machine, print);
        result.lastPc = machine.pc;
        machine.executeNext();
        ++result.steps;
        // CP/M has no use for HLT: a program that halts has stopped without finishing (many
        // diagnostics halt on the error they found).
        if (machine.isHalted()) {
            result.halted = true;
            break;
        }
    }
    return result;
}

} // namespace cpm
