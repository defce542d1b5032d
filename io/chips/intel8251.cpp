#include "io/chips/intel8251.h"

namespace {

constexpr std::uint8_t TX_ENABLE = 0x01;
constexpr std::uint8_t RX_ENABLE = 0x04;
constexpr std::uint8_t ERROR_RESET = 0x10;
constexpr std::uint8_t INTERNAL_RESET = 0x40;
constexpr std::uint8_t TX_READY = 0x01, RX_READY = 0x02, TX_EMPTY = 0x04, OVERRUN = 0x10, DSR = 0x80;
constexpr unsigned BAUD_FACTORS[4] = {1, 1, 16, 64}; // 00 (synchronous) is counted as x1

} // namespace

Intel8251::Intel8251(std::uint8_t firstPort, std::uint64_t clockHz, std::uint64_t cpuHz)
    : base(firstPort), chipHz(clockHz == 0 ? 1 : clockHz), cpuHz(cpuHz) {
    reset();
}

void Intel8251::reset() {
    expectingMode = true;
    mode = command = 0;
    buffer = shifting = arriving = received = std::nullopt;
    shiftLeft = arriveLeft = 0;
    overrun = false;
}

// Start bit, the data bits, parity, the stop bits (one and a half counted as two), by the factor.
std::uint64_t Intel8251::characterTStates() const {
    const unsigned bits = 1 + 5 + ((mode >> 2) & 3) + ((mode >> 4) & 1) + ((mode >> 6) >= 2 ? 2 : 1);
    const std::uint64_t clocks = static_cast<std::uint64_t>(bits) * BAUD_FACTORS[mode & 3];
    return (clocks * cpuHz + chipHz - 1) / chipHz;
}

std::uint8_t Intel8251::status() const {
    std::uint8_t value = DSR;
    if (!buffer) value |= TX_READY;
    if (!buffer && !shifting) value |= TX_EMPTY;
    if (received) value |= RX_READY;
    if (overrun) value |= OVERRUN;
    return value;
}

bool Intel8251::output(unsigned pin) const {
    if (pin == 0) return (command & TX_ENABLE) && !buffer;
    if (pin == 1) return received.has_value();
    return false;
}

std::uint8_t Intel8251::in(std::uint8_t port) {
    if ((port - base) & 1) {
        // The program looks for a character: the line's sender is asked for the next one.
        if ((command & RX_ENABLE) && !received && !arriving && !sourceEnded && source) {
            if (const auto next = source()) {
                arriving = *next;
                arriveLeft = characterTStates();
            } else {
                sourceEnded = true;
            }
        }
        return status();
    }
    const std::uint8_t value = received.value_or(0);
    received.reset();
    return value;
}

void Intel8251::out(std::uint8_t port, std::uint8_t value) {
    if (!((port - base) & 1)) {
        buffer = value;
        if (!shifting && (command & TX_ENABLE)) {
            shifting = buffer;
            buffer.reset();
            shiftLeft = characterTStates();
        }
        return;
    }
    if (expectingMode) {
        mode = value;
        expectingMode = false;
        return;
    }
    if (value & INTERNAL_RESET) {
        reset();
        return;
    }
    command = value;
    if (value & ERROR_RESET) overrun = false;
    if ((command & TX_ENABLE) && buffer && !shifting) {
        shifting = buffer;
        buffer.reset();
        shiftLeft = characterTStates();
    }
}

void Intel8251::receive(std::uint8_t character) {
    if (!(command & RX_ENABLE)) return;
    if (received) overrun = true;
    received = character;
}

void Intel8251::tick(std::uint64_t tStates) {
    if (shifting) {
        if (tStates < shiftLeft) {
            shiftLeft -= tStates;
        } else {
            if (sink) sink(*shifting);
            shifting.reset();
            if (buffer && (command & TX_ENABLE)) {
                shifting = buffer;
                buffer.reset();
                shiftLeft = characterTStates();
            }
        }
    }
    if (arriving) {
        if (tStates < arriveLeft) {
            arriveLeft -= tStates;
        } else {
            receive(*arriving);
            arriving.reset();
        }
    }
}
