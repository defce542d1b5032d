#include "sim/interrupts.h"

namespace {

constexpr std::uint8_t SIM_SOD = 0x80;
constexpr std::uint8_t SIM_SOE = 0x40;
constexpr std::uint8_t SIM_RESET_7_5 = 0x10;
constexpr std::uint8_t SIM_MSE = 0x08;
constexpr std::uint8_t MASK_BITS = 0x07;
constexpr std::uint8_t RIM_SID = 0x80;
constexpr std::uint8_t RIM_IE = 0x08;

} // namespace

void InterruptState::raise(InterruptLine line) {
    switch (line) {
    case InterruptLine::TRAP: trap = true; break;
    case InterruptLine::RST7_5: latch7_5 = true; break;
    case InterruptLine::RST6_5: line6_5 = true; break;
    case InterruptLine::RST5_5: line5_5 = true; break;
    }
}

void InterruptState::hold(InterruptLine line, bool high) {
    if (line == InterruptLine::RST6_5) hold6_5 = line6_5 = high;
    if (line == InterruptLine::RST5_5) hold5_5 = line5_5 = high;
}

bool InterruptState::isRaised(InterruptLine line) const {
    switch (line) {
    case InterruptLine::TRAP: return trap;
    case InterruptLine::RST7_5: return latch7_5;
    case InterruptLine::RST6_5: return line6_5;
    case InterruptLine::RST5_5: return line5_5;
    }
    return false;
}

std::optional<InterruptLine> InterruptState::next(bool interruptsEnabled) const {
    if (enableDelay) return std::nullopt;
    for (const InterruptLineFacts& facts : INTERRUPT_LINES) {
        if (!isRaised(facts.line)) continue;
        if (facts.line == InterruptLine::TRAP) return facts.line;
        if (interruptsEnabled && !isMasked(facts.line)) return facts.line;
    }
    return std::nullopt;
}

void InterruptState::taken(InterruptLine line) {
    switch (line) {
    case InterruptLine::TRAP: trap = false; break;
    case InterruptLine::RST7_5: latch7_5 = false; break;
    case InterruptLine::RST6_5: line6_5 = hold6_5; break;
    case InterruptLine::RST5_5: line5_5 = hold5_5; break;
    }
}

void InterruptState::clearRequests() {
    trap = latch7_5 = enableDelay = false;
    line6_5 = hold6_5;
    line5_5 = hold5_5;
    trapSavedEnable = false;
}

void InterruptState::setInterruptMask(std::uint8_t accumulator) {
    if (accumulator & SIM_MSE) masks = accumulator & MASK_BITS;
    if (accumulator & SIM_RESET_7_5) latch7_5 = false;
    if (accumulator & SIM_SOE) sod = (accumulator & SIM_SOD) != 0;
}

std::uint8_t InterruptState::readInterruptMask(bool interruptsEnabled) {
    const bool enabled = trapSavedEnable ? enabledBeforeTrap : interruptsEnabled;
    trapSavedEnable = false;
    std::uint8_t value = masks;
    if (enabled) value |= RIM_IE;
    if (sid) value |= RIM_SID;
    for (const InterruptLineFacts& facts : INTERRUPT_LINES)
        if (facts.pendingBit && isRaised(facts.line)) value |= facts.pendingBit;
    return value;
}
