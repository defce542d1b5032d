// The stack, I/O and machine-control group: PUSH, POP, XTHL, SPHL, IN, OUT, EI, DI, RIM, SIM, NOP
// and HLT. Only POP PSW changes flags: it replaces the whole flags byte.

#include <optional>
#include <stdexcept>
#include <string>

#include "log/console_log.h"
#include "sim/cpu.h"
#include "sim/engine.h"

using namespace engine;

namespace {

// The texts of PUSH rp and POP rp by pair code (3 being PSW).
struct StackTexts {
    const char* push;
    const char* high;
    const char* low;
    const char* pop;
};

constexpr StackTexts STACK_TEXTS[4] = {
    {"PUSH B executed.", "(high [B]) -> [SP] - [[SP]]: ", "(low [C]) -> [SP] - [[SP]]: ",
     "POP B executed. Values popped into B and C registers."},
    {"PUSH D executed.", "(high [D]) -> [SP] - [[SP]]: ", "(low [E]) -> [SP] - [[SP]]: ",
     "POP D executed. Values popped into D and E registers."},
    {"PUSH H executed.", "(high [HJ]) -> [SP] - [[SP]]: ", "(low [L]) -> [SP] - [[SP]]: ",
     "POP H executed. Values popped into H and L registers."},
    {"PUSH PSW executed.", "(high [A]) -> [SP] - [[SP]]: ", "(low [Flags]) -> [SP] - [[SP]]: ",
     "POP PSW executed. Flags and Accumulator updated."},
};

} // namespace

template <Cpu::Path PATH, std::uint8_t OPCODE> void Cpu::executeStackIoControl() {
    constexpr std::uint8_t opcode = OPCODE;
    // 11 rp0 101: PUSH rp. PSW is the accumulator (high) and the flags byte (low).
    if ((opcode & 0xCF) == 0xC5) {
        const unsigned code = pairCode(opcode);
        const StackTexts& texts = STACK_TEXTS[code];
        const std::uint16_t word =
            code == PAIR_SP ? static_cast<std::uint16_t>((a << 8) | flags) : pair(code).get();
        ++pc;
        pushWord<PATH>(word);
        if (!narrating<PATH>()) return;
        // The two reads only show the bytes just pushed.
        logValue(texts.push, 0, 0, INFO);
        const auto highAddress = static_cast<std::uint16_t>(sp.get() + 1);
        logDisplay(texts.high, highAddress, load<PATH>(highAddress), WORD_BYTE);
        logDisplay(texts.low, sp.get(), load<PATH>(sp.get()), WORD_BYTE);
        return;
    }
    // 11 rp0 001: POP rp
    if ((opcode & 0xCF) == 0xC1) {
        const unsigned code = pairCode(opcode);
        const std::uint16_t word = popWord<PATH>();
        ++pc;
        if (code == PAIR_SP) { // POP PSW: under the data sheet's rules the fixed bits stay fixed
            const FlagLayout& layout = flagLayout();
            flags = static_cast<std::uint8_t>((word & (layout.kept | layout.flagBits())) | layout.alwaysOne);
            a = static_cast<std::uint8_t>(word >> 8);
            noteFlags(FlagRule::LOAD_FLAGS, ALL_FLAGS, a, flags, 0, flags);
            if (narrating<PATH>()) logValue(STACK_TEXTS[code].pop, a, flags, REGISTER);
        } else { // POP B/D/H
            pair(code).set(word);
            if (narrating<PATH>())
                logValue(STACK_TEXTS[code].pop, static_cast<std::uint8_t>(word >> 8),
                         static_cast<std::uint8_t>(word & 0xFF), REGISTER);
        }
        return;
    }
    switch (opcode) {
    case 0xE3: { // XTHL: narrated by its four memory accesses alone
        const auto top = sp.get();
        const auto next = static_cast<std::uint16_t>(top + 1);
        const std::uint8_t low = load<PATH>(top);
        const std::uint8_t high = load<PATH>(next);
        store<PATH>(top, l);
        store<PATH>(next, h);
        l = low;
        h = high;
        ++pc;
        return;
    }
    case 0xF9: // SPHL
        sp = word(h, l);
        ++pc;
        if (narrating<PATH>())
            logValue("SPHL executed. HL <- SP: ", static_cast<std::uint8_t>(sp.get()),
                     static_cast<std::uint8_t>(sp.get() >> 8), REGISTER);
        return;
    case 0xDB: { // IN port: a device on the board, else the bench's switches, else the port device
        const std::uint8_t port = fetchByte<PATH>();
        if (Device* device = board.atPort(port)) {
            catchUpDevices();
            a = io.readSet(port, device->in(port));
            portActivity.record(tStateCount, false, port, a);
            return;
        }
        if (const std::optional<std::uint8_t> set = latches.inputs[port]) {
            a = io.readSet(port, *set);
            portActivity.record(tStateCount, false, port, a);
            return;
        }
        // The simulator's port device is never connected, so a read fails. The program goes on:
        // the failure is shown and the accumulator keeps its value.
        try {
            a = io.read(port);
        } catch (const std::exception& failure) {
            if (narrating<PATH>()) logValue(failure.what(), 0, 0, ERROR);
        }
        return;
    }
    case 0xD3: { // OUT port: narrated, and latched for the lab bench's LEDs
        const std::uint8_t port = fetchByte<PATH>();
        latches.outputs[port] = a;
        portActivity.record(tStateCount, true, port, a);
        if (Device* device = board.atPort(port)) {
            catchUpDevices();
            device->out(port, a);
        }
        if (narrating<PATH>()) logDisplay("OUT executed. [Port] <- [A]: ", port, a, BYTE_BYTE);
        return;
    }
    case 0xFB: // EI
        interruptsEnabled = 1;
        if (isIntel8085Chip(ruleSet)) interrupts.enableDelay = true;
        ++pc;
        if (narrating<PATH>()) logValue("EI executed. Interrupts enabled.", 0, 0, INFO);
        return;
    case 0xF3: // DI
        interruptsEnabled = 0;
        ++pc;
        if (narrating<PATH>()) logValue("DI executed. Interrupts disabled.", 0, 0, INFO);
        return;
    case 0x20: // RIM: the interrupt logic under the 8085's rules, otherwise the byte SIM stored
        a = isIntel8085Chip(ruleSet) ? interrupts.readInterruptMask(interruptsEnabled != 0, interruptPins())
                                     : interruptMask.get();
        ++pc;
        if (narrating<PATH>()) logValue("RIM executed. [A]: ", a, 0, REGISTER);
        return;
    case 0x30: // SIM
        interruptMask.set(a);
        if (isIntel8085Chip(ruleSet)) interrupts.setInterruptMask(a);
        ++pc;
        if (narrating<PATH>()) logValue("SIM executed. In <- [A] : ", a, 0, REGISTER);
        return;
    case 0x00: // NOP
        ++pc;
        if (narrating<PATH>()) logValue("NOP executed. No operation performed.", 0, 0, INFO);
        return;
    case 0x76: // HLT: pc ends on the byte after it
        if (narrating<PATH>()) logAccess("HLT", opcode, 0, INFO);
        ++pc;
        halted = true;
        return;
    default: return;
    }
}

constinit const Cpu::PathHandlers Cpu::STACK_IO_CONTROL_HANDLERS =
    groupHandlers<OpcodeGroup::STACK_IO_CONTROL>();

bool Cpu::interruptWaiting() const {
    return isIntel8085Chip(ruleSet) && !endedAtRestart &&
           interrupts.next(interruptsEnabled != 0, interruptPins()).has_value();
}

std::optional<InterruptLine> Cpu::enterInterrupt() {
    if (!isIntel8085Chip(ruleSet) || endedAtRestart) return std::nullopt;
    const std::optional<InterruptLine> line = interrupts.next(interruptsEnabled != 0, interruptPins());
    if (!line) return std::nullopt;
    const InterruptLineFacts& facts = factsOf(*line);
    // RIM in the TRAP routine reads IE as it was, so that the routine can restore it.
    if (*line == InterruptLine::TRAP) {
        interrupts.trapSavedEnable = true;
        interrupts.enabledBeforeTrap = interruptsEnabled != 0;
    }
    interrupts.taken(*line);
    interruptsEnabled = 0;
    // A HLT waits for an interrupt: the routine returns to the instruction after it.
    halted = false;
    note = {0, FlagRule::NONE, 0, 0, 0, 0, 0};
    if (*line != InterruptLine::INTR && console::narrating())
        logAccess(std::string(facts.name) + " interrupt taken. Interrupts disabled, call to:", facts.vector,
                  0, INFO);
    if (*line == InterruptLine::INTR) {
        acknowledgeIntr();
        return line;
    }
    pushWord<Path::CHECKED>(pc);
    pc = facts.vector;
    chargeTStates(INTERRUPT_T_STATES);
    return line;
}

void Cpu::idleUntil(std::uint64_t tStates) {
    if (tStates <= tStateCount) return;
    const std::uint64_t before = tStateCount;
    tStateCount = tStates;
    clockDevices(before);
}

void Cpu::raise(InterruptLine line) {
    if (isIntel8085Chip(ruleSet)) interrupts.raise(line);
}

void Cpu::hold(InterruptLine line, bool high) {
    if (!isIntel8085Chip(ruleSet)) return;
    if (line == InterruptLine::RST6_5) wiring.held6_5 = high;
    if (line == InterruptLine::RST5_5) wiring.held5_5 = high;
}

bool Cpu::held(InterruptLine line) const {
    if (line == InterruptLine::RST6_5) return wiring.held6_5;
    if (line == InterruptLine::RST5_5) return wiring.held5_5;
    return false;
}

InterruptPins Cpu::interruptPins() const {
    const InterruptPins devices = board.levels();
    return {wiring.sid, wiring.held6_5 || devices.high6_5, wiring.held5_5 || devices.high5_5,
            devices.highIntr};
}

std::uint8_t Cpu::previewRim() const {
    return isIntel8085Chip(ruleSet) ? interrupts.peekInterruptMask(interruptsEnabled != 0, interruptPins())
                                    : interruptMask.get();
}
