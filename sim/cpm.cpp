#include "sim/cpm.h"

#include <stdexcept>
#include <string>

namespace cpm {

namespace {

enum Opcode : std::uint8_t { JMP = 0xC3, RET = 0xC9, CALL = 0xCD };
// The BDOS functions a program names in C: the two that print.
enum BdosFunction : std::uint8_t { PRINT_CHARACTER = 2, PRINT_STRING = 9 };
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

std::string hex4(std::uint16_t value) {
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4)
        text += DIGITS[(value >> shift) & 0xF];
    return text;
}

// CALL or one of the eight conditional calls (11 ccc 100), with 0005H as its target.
bool isCallToBdos(const Memory& memory, std::uint16_t at) {
    const std::uint8_t opcode = memory[at];
    const bool call = opcode == CALL || (opcode & 0xC7) == 0xC4;
    const auto target =
        memory[static_cast<std::uint16_t>(at + 1)] | memory[static_cast<std::uint16_t>(at + 2)] << 8;
    return call && target == BDOS_ENTRY;
}

// Why the instruction at pc is one the program has no business executing, or "" when it may.
// The BDOS is entered at 0005H, from a CALL 5, and goes on to the trap by the JMP there.
std::string strayStep(const kestrin& machine, std::size_t programSize, const Run& sofar) {
    const std::uint16_t pc = machine.pc;
    const bool started = sofar.steps > 0;
    if (pc == BDOS_ENTRY && started && isCallToBdos(machine.memory(), sofar.lastPc)) return "";
    if (pc == BDOS_TRAP && started && sofar.lastPc == BDOS_ENTRY) return "";
    if (pc == BDOS_ENTRY || pc == BDOS_TRAP)
        return "entered the BDOS at " + hex4(pc) + " from " + hex4(sofar.lastPc) + " without a CALL 5";
    if (pc >= PROGRAM_START && std::size_t{pc} - PROGRAM_START < programSize) return "";
    return "left its bytes (" + hex4(PROGRAM_START) + " to " +
           hex4(static_cast<std::uint16_t>(PROGRAM_START + programSize - 1)) + ") at " + hex4(pc);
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

Run run(kestrin& machine, std::size_t programSize, std::uint64_t maxSteps,
        const std::function<void(std::string_view)>& print) {
    Run result;
    const kestrin::CodeRange program{PROGRAM_START, static_cast<std::uint32_t>(programSize)};
    for (;;) {
        // Looked at before the step limit: a jump to 0000H by the last allowed instruction ends
        // the program.
        if (machine.pc == 0) {
            result.ended = true;
            break;
        }
        const bool inProgram = program.holds(machine.pc);
        if (!inProgram) result.astray = strayStep(machine, programSize, result);
        if (!result.astray.empty() || result.steps >= maxSteps) break;
        if (inProgram) { // the program's own bytes, as far as they go without a stop
            const kestrin::Burst burst = machine.run(maxSteps - result.steps, program);
            result.steps += burst.steps;
            result.lastPc = burst.lastPc;
        } else { // the BDOS: one step at a time
            if (machine.pc == BDOS_TRAP) answerBdos(machine, print);
            result.lastPc = machine.pc;
            machine.executeNext();
            ++result.steps;
        }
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
