#include "sim/interrupts.h"

namespace {

// The accumulator's bits as SIM reads them, and as RIM sets them (the header's maps).
enum SimBits : std::uint8_t {
    SIM_SOD = 0x80,
    SIM_SOE = 0x40,
    SIM_RESET_7_5 = 0x10,
    SIM_MSE = 0x08,
    MASK_BITS = 0x07
};
enum RimBits : std::uint8_t { RIM_SID = 0x80, RIM_IE = 0x08 };

// A line's request, raised or spent.
void setRequest(InterruptState& state, InterruptLine line, bool raised) {
    switch (line) {
    case InterruptLine::TRAP: state.trap = raised; break;
    case InterruptLine::RST7_5: state.latch7_5 = raised; break;
    case InterruptLine::RST6_5: state.line6_5 = raised; break;
    case InterruptLine::RST5_5: state.line5_5 = raised; break;
    case InterruptLine::INTR: state.intr = raised; break;
    }
}

} // namespace

void InterruptState::raise(InterruptLine line) {
    setRequest(*this, line, true);
}

bool InterruptState::isRaised(InterruptLine line, InterruptPins pins) const {
    switch (line) {
    case InterruptLine::TRAP: return trap;
    case InterruptLine::RST7_5: return latch7_5;
    case InterruptLine::RST6_5: return line6_5 || pins.high6_5;
    case InterruptLine::RST5_5: return line5_5 || pins.high5_5;
    case InterruptLine::INTR: return intr || pins.highIntr;
    }
    return false;
}

// EI's delay holds back only what IE lets in: TRAP ignores IE, and so its delay.
std::optional<InterruptLine> InterruptState::next(bool interruptsEnabled, InterruptPins pins) const {
    const bool maskableLetIn = interruptsEnabled && !enableDelay;
    for (const InterruptLineFacts& facts : INTERRUPT_LINES) {
        if (!isRaised(facts.line, pins)) continue;
        if (facts.line == InterruptLine::TRAP) return facts.line;
        if (maskableLetIn && !isMasked(facts.line)) return facts.line;
    }
    return std::nullopt;
}

void InterruptState::taken(InterruptLine line) {
    setRequest(*this, line, false);
}

void InterruptState::setInterruptMask(std::uint8_t accumulator) {
    if (accumulator & SIM_MSE) masks = accumulator & MASK_BITS;
    if (accumulator & SIM_RESET_7_5) latch7_5 = false;
    if (accumulator & SIM_SOE) sod = (accumulator & SIM_SOD) != 0;
}

std::uint8_t InterruptState::peekInterruptMask(bool interruptsEnabled, InterruptPins pins) const {
    const bool enabled = trapSavedEnable ? enabledBeforeTrap : interruptsEnabled;
    std::uint8_t value = masks;
    if (enabled) value |= RIM_IE;
    if (pins.sid) value |= RIM_SID;
    for (const InterruptLineFacts& facts : INTERRUPT_LINES)
        if (facts.pendingBit && isRaised(facts.line, pins)) value |= facts.pendingBit;
    return value;
}

std::uint8_t InterruptState::readInterruptMask(bool interruptsEnabled, InterruptPins pins) {
    const std::uint8_t value = peekInterruptMask(interruptsEnabled, pins);
    trapSavedEnable = false;
    return value;
}
