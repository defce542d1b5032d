#include "io/chips/intel8255.h"

namespace {

constexpr std::uint8_t MODE_SET = 0x80;
constexpr std::uint8_t A_IN = 0x10;
constexpr std::uint8_t C_UPPER_IN = 0x08;
constexpr std::uint8_t B_MODE_1 = 0x04;
constexpr std::uint8_t B_IN = 0x02;
constexpr std::uint8_t C_LOWER_IN = 0x01;
constexpr std::uint8_t A_MODE_BITS = 0x60; // 00 mode 0, 01 mode 1, 1x mode 2

constexpr std::uint8_t bitOf(unsigned bit) {
    return static_cast<std::uint8_t>(1u << bit);
}

} // namespace

// Group A, then group B: INTR, STB (input), IBF (input), ACK (output), OBF (output). INTE shows
// where STB or ACK would.
const Intel8255::Lines Intel8255::LINES[2] = {{3, 4, 5, 6, 7}, {0, 2, 1, 2, 1}};

void Intel8255::reset() {
    // RESET leaves every port an input in mode 0, as the control word 9BH does.
    setMode(0x9B);
    board = {0xFF, 0xFF, 0xFF};
}

void Intel8255::setMode(std::uint8_t word) {
    control = word;
    latch = {};
    held = {};
    groups[0] = {(word & A_MODE_BITS) != 0, (word & A_IN) != 0, false, false, false};
    groups[1] = {(word & B_MODE_1) != 0, (word & B_IN) != 0, false, false, false};
}

bool Intel8255::isInput(Port port) const {
    return (control & (port == PORT_A ? A_IN : B_IN)) != 0;
}

bool Intel8255::cLineIsHandshake(unsigned bit) const {
    for (unsigned group = 0; group < 2; ++group) {
        const Group& g = groups[group];
        if (!g.strobed) continue;
        const Lines& lines = LINES[group];
        if (bit == lines.intr) return true;
        if (g.input && (bit == lines.strobeOrAck || bit == lines.bufferFull)) return true;
        if (!g.input && (bit == lines.inteInput || bit == lines.inteOutput)) return true;
    }
    return false;
}

bool Intel8255::cLineIsInput(unsigned bit) const {
    return (control & (bit >= 4 ? C_UPPER_IN : C_LOWER_IN)) != 0;
}

// The handshake lines as the status read shows them, the others as their direction has them.
std::uint8_t Intel8255::portC() const {
    std::uint8_t value = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
        const bool level = cLineIsInput(bit) ? (board[PORT_C] & bitOf(bit)) : (latch[PORT_C] & bitOf(bit));
        if (level && !cLineIsHandshake(bit)) value |= bitOf(bit);
    }
    for (unsigned group = 0; group < 2; ++group) {
        const Group& g = groups[group];
        if (!g.strobed) continue;
        const Lines& lines = LINES[group];
        if (output(group)) value |= bitOf(lines.intr);
        if (g.input) {
            if (g.enabled) value |= bitOf(lines.strobeOrAck);
            if (g.bufferFull) value |= bitOf(lines.bufferFull);
        } else {
            if (g.enabled) value |= bitOf(lines.inteInput);
            if (!g.bufferFull) value |= bitOf(lines.inteOutput); // OBF is active low
        }
    }
    return value;
}

std::uint8_t Intel8255::in(std::uint8_t port) {
    const auto which = static_cast<Port>((port - base) & 3);
    if (which == CONTROL) return 0xFF;
    if (which == PORT_C) return portC();
    Group& group = groups[which];
    if (!isInput(which)) return latch[which];
    if (!group.strobed) return board[which];
    group.bufferFull = false; // RD clears INTR, then IBF
    return held[which];
}

void Intel8255::out(std::uint8_t port, std::uint8_t value) {
    const auto which = static_cast<Port>((port - base) & 3);
    if (which == CONTROL) {
        if (value & MODE_SET)
            setMode(value);
        else
            setBit((value >> 1) & 7, (value & 1) != 0);
        return;
    }
    if (which == PORT_C) {
        for (unsigned bit = 0; bit < 8; ++bit)
            if (!cLineIsHandshake(bit)) setBit(bit, (value & bitOf(bit)) != 0);
        return;
    }
    latch[which] = value;
    Group& group = groups[which];
    if (group.strobed && !group.input) group.bufferFull = true; // WR sets OBF and clears INTR
}

// A port C line set or reset; on a handshake line only INTE can be, through its STB or ACK bit.
void Intel8255::setBit(unsigned bit, bool level) {
    for (unsigned group = 0; group < 2; ++group) {
        Group& g = groups[group];
        const unsigned inteBit = g.input ? LINES[group].strobeOrAck : LINES[group].inteInput;
        if (g.strobed && bit == inteBit) {
            g.enabled = level;
            return;
        }
    }
    if (cLineIsHandshake(bit)) return;
    if (level)
        latch[PORT_C] = static_cast<std::uint8_t>(latch[PORT_C] | bitOf(bit));
    else
        latch[PORT_C] = static_cast<std::uint8_t>(latch[PORT_C] & ~bitOf(bit));
}

// INTR: an input group's full buffer, or an output group's buffer taken by the peripheral.
bool Intel8255::output(unsigned pin) const {
    if (pin > INTR_B) return false;
    const Group& g = groups[pin];
    return g.strobed && g.enabled && (g.input ? g.bufferFull : !g.bufferFull);
}

void Intel8255::drivePins(std::uint8_t port, std::uint8_t value) {
    const unsigned which = (port - base) & 3;
    if (which != CONTROL) board[which] = value;
}

std::uint8_t Intel8255::pins(Port port) const {
    if (port == CONTROL) return 0xFF;
    if (port == PORT_C) {
        std::uint8_t value = portC();
        // On the pins OBF is active low, and INTE is no line at all: STB and ACK are inputs.
        for (unsigned group = 0; group < 2; ++group)
            if (groups[group].strobed) {
                const unsigned inteBit =
                    groups[group].input ? LINES[group].strobeOrAck : LINES[group].inteInput;
                value = static_cast<std::uint8_t>(value | bitOf(inteBit));
            }
        return value;
    }
    return isInput(port) ? board[port] : latch[port];
}

void Intel8255::strobe(Port port, std::uint8_t value) {
    board[port & 1] = value;
    Group& group = groups[port & 1];
    if (!group.strobed || !group.input) return;
    held[port & 1] = value;
    group.bufferFull = true;
}

void Intel8255::acknowledgeOutput(Port port) {
    Group& group = groups[port & 1];
    if (group.strobed && !group.input) group.bufferFull = false;
}
