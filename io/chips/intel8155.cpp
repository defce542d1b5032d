#include "io/chips/intel8155.h"

namespace {

constexpr std::uint8_t PORT_A_OUT = 0x01, PORT_B_OUT = 0x02, PORT_C_BITS = 0x0C, PORT_C_ALT2 = 0x0C;
constexpr std::uint8_t TIMER_BIT = 0x40;
constexpr unsigned MODE_CONTINUOUS = 1, MODE_PULSE = 2;

} // namespace

Intel8155::Intel8155(std::uint8_t firstPort, std::uint16_t ramAddress, std::uint64_t clockHz,
                     std::uint64_t cpuHz)
    : base(firstPort), chipHz(clockHz), cpuHz(cpuHz == 0 ? 1 : cpuHz) {
    static_cast<void>(ramAddress);
    reset();
}

// RESET makes every port an input and stops the timer; the RAM keeps what it holds.
void Intel8155::reset() {
    command = 0;
    latch = {};
    pins = {0xFF, 0xFF, 0x3F};
    running = stopAtCount = newCountAtTc = terminalCount = secondHalf = fell = false;
    timerOut = true;
    phase = 0;
}

std::uint8_t Intel8155::in(std::uint8_t port) {
    switch ((port - base) & 7) {
    case 0: {
        const std::uint8_t status = terminalCount ? TIMER_BIT : 0;
        terminalCount = false;
        return status;
    }
    case 1: return (command & PORT_A_OUT) ? latch[0] : pins[0];
    case 2: return (command & PORT_B_OUT) ? latch[1] : pins[1];
    case 3:
        return (command & PORT_C_BITS) == PORT_C_ALT2 ? latch[2] : static_cast<std::uint8_t>(pins[2] & 0x3F);
    case 4: return static_cast<std::uint8_t>(remaining);
    case 5: return static_cast<std::uint8_t>((countRegister >> 8 & 0xC0) | (remaining >> 8 & 0x3F));
    default: return 0xFF;
    }
}

void Intel8155::out(std::uint8_t port, std::uint8_t value) {
    switch ((port - base) & 7) {
    case 0:
        command = value;
        switch (value >> 6) {
        case 1:
            running = false;
            timerOut = true;
            break;
        case 2: stopAtCount = true; break;
        case 3:
            if (running)
                newCountAtTc = true;
            else
                startTimer();
            break;
        default: break;
        }
        return;
    case 1: latch[0] = value; return;
    case 2: latch[1] = value; return;
    case 3: latch[2] = value & 0x3F; return;
    case 4: countRegister = static_cast<std::uint16_t>((countRegister & 0xFF00) | value); return;
    case 5: countRegister = static_cast<std::uint16_t>((countRegister & 0x00FF) | value << 8); return;
    default: return;
    }
}

void Intel8155::startTimer() {
    running = true;
    stopAtCount = newCountAtTc = false;
    remaining = countRegister & 0x3FFF;
    if (remaining < 2) remaining = 2; // the data sheet's smallest count
    secondHalf = false;
    timerOut = true;
}

void Intel8155::drivePins(std::uint8_t port, std::uint8_t value) {
    const unsigned which = (port - base) & 7;
    if (which >= 1 && which <= 3) pins[which - 1] = value;
}

bool Intel8155::roseSinceLastLook(unsigned pin) {
    const bool was = pin == 0 && fell;
    fell = false;
    return was;
}

void Intel8155::tick(std::uint64_t tStates) {
    if (!running && timerOut) return;
    const unsigned __int128 total = static_cast<unsigned __int128>(tStates) * chipHz + phase;
    phase = static_cast<std::uint64_t>(total % cpuHz);
    pulse(static_cast<std::uint64_t>(total / cpuHz));
}

// A single pulse ends one clock after the timer stopped at its terminal count.
void Intel8155::pulse(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!running) {
            timerOut = true;
            return;
        }
        timerClock();
    }
}

// One TIMER IN pulse. In the square-wave modes TIMER OUT is high for the first half of the count
// (the larger half of an odd one) and low for the second; in the pulse modes it is low for the
// one clock at terminal count.
void Intel8155::timerClock() {
    const unsigned mode = countRegister >> 14;
    const std::uint16_t count = static_cast<std::uint16_t>(countRegister & 0x3FFF);
    if (mode & MODE_PULSE && !timerOut) timerOut = true; // the pulse lasts one clock
    --remaining;
    if (!(mode & MODE_PULSE) && !secondHalf && remaining <= count / 2) {
        secondHalf = true;
        timerOut = false;
        fell = true;
    }
    if (remaining > 0) return;
    terminalCount = true;
    if (mode & MODE_PULSE) {
        timerOut = false;
        fell = true;
    }
    if (stopAtCount || !(mode & MODE_CONTINUOUS)) {
        running = false;
        if (!(mode & MODE_PULSE)) timerOut = true;
        return;
    }
    if (newCountAtTc) {
        startTimer();
        return;
    }
    remaining = count < 2 ? 2 : count;
    secondHalf = false;
    if (!(mode & MODE_PULSE)) timerOut = true;
}
