#include "io/chips/intel8259.h"

namespace {

constexpr std::uint8_t ICW1_FLAG = 0x10;
constexpr std::uint8_t ICW1_IC4 = 0x01;
constexpr std::uint8_t ICW1_SNGL = 0x02;
constexpr std::uint8_t ICW1_ADI = 0x04;
constexpr std::uint8_t ICW1_LTIM = 0x08;
constexpr std::uint8_t ICW4_AEOI = 0x02;
constexpr std::uint8_t OCW3_FLAG = 0x08;
constexpr std::uint8_t OCW3_RR = 0x02;
constexpr std::uint8_t OCW3_RIS = 0x01;
constexpr std::uint8_t CALL = 0xCD;

constexpr std::uint8_t bitOf(unsigned level) {
    return static_cast<std::uint8_t>(1u << level);
}

} // namespace

void Intel8259::reset() {
    stage = Stage::WAITING;
    icw1 = vectorHigh = 0;
    autoEoi = rotateInAutoEoi = readIsr = false;
    requests = inService = masks = 0;
    highest = 0;
}

std::uint16_t Intel8259::vectorOf(unsigned level) const {
    const unsigned low = (icw1 & ICW1_ADI) ? (icw1 & 0xE0) | (level << 2) : (icw1 & 0xC0) | (level << 3);
    return static_cast<std::uint16_t>(vectorHigh << 8 | low);
}

std::uint8_t Intel8259::in(std::uint8_t port) {
    if ((port - base) & 1) return masks;
    return readIsr ? inService : requests;
}

void Intel8259::out(std::uint8_t port, std::uint8_t value) {
    if ((port - base) & 1)
        data(value);
    else
        command(value);
}

// ICW1 starts the initialisation over: the mask is cleared, IR0 ranks first, IRR is read.
void Intel8259::command(std::uint8_t value) {
    if (value & ICW1_FLAG) {
        icw1 = value;
        stage = Stage::ICW2;
        masks = inService = 0;
        highest = 0;
        autoEoi = rotateInAutoEoi = readIsr = false;
        requests = (icw1 & ICW1_LTIM) ? lines : 0;
        return;
    }
    if (stage != Stage::READY) return;
    if (value & OCW3_FLAG) {
        if (value & OCW3_RR) readIsr = (value & OCW3_RIS) != 0;
        return;
    }
    endOfInterrupt(value);
}

void Intel8259::data(std::uint8_t value) {
    switch (stage) {
    case Stage::ICW2:
        vectorHigh = value;
        stage = !(icw1 & ICW1_SNGL) ? Stage::ICW3 : (icw1 & ICW1_IC4) ? Stage::ICW4 : Stage::READY;
        return;
    case Stage::ICW3: stage = (icw1 & ICW1_IC4) ? Stage::ICW4 : Stage::READY; return;
    case Stage::ICW4:
        autoEoi = (value & ICW4_AEOI) != 0;
        stage = Stage::READY;
        return;
    case Stage::READY: masks = value; return;
    case Stage::WAITING: return;
    }
}

// OCW2: R SL EOI in bits 7-5, the level in bits 2-0.
void Intel8259::endOfInterrupt(std::uint8_t ocw2) {
    const unsigned level = ocw2 & 7;
    switch (ocw2 >> 5) {
    case 0b001:   // non-specific EOI: the level in service that ranks highest
    case 0b101: { // and rotate: that level ranks last from now on
        const int done = highestInService();
        if (done < 0) return;
        inService = static_cast<std::uint8_t>(inService & ~bitOf(static_cast<unsigned>(done)));
        if (ocw2 >> 5 == 0b101) highest = (static_cast<unsigned>(done) + 1) % 8;
        return;
    }
    case 0b011: inService = static_cast<std::uint8_t>(inService & ~bitOf(level)); return;
    case 0b111:
        inService = static_cast<std::uint8_t>(inService & ~bitOf(level));
        highest = (level + 1) % 8;
        return;
    case 0b110: highest = (level + 1) % 8; return;
    case 0b100: rotateInAutoEoi = true; return;
    case 0b000: rotateInAutoEoi = false; return;
    default: return;
    }
}

void Intel8259::setInput(unsigned pin, bool high) {
    if (pin > 7) return;
    const bool was = (lines & bitOf(pin)) != 0;
    lines = static_cast<std::uint8_t>(high ? lines | bitOf(pin) : lines & ~bitOf(pin));
    const bool level = (icw1 & ICW1_LTIM) != 0;
    if (level)
        requests = static_cast<std::uint8_t>(high ? requests | bitOf(pin) : requests & ~bitOf(pin));
    else if (high && !was)
        requests |= bitOf(pin);
}

int Intel8259::highestInService() const {
    for (unsigned r = 0; r < 8; ++r) {
        const unsigned level = (highest + r) % 8;
        if (inService & bitOf(level)) return static_cast<int>(level);
    }
    return -1;
}

int Intel8259::nextLevel() const {
    if (stage != Stage::READY) return -1;
    const int serving = highestInService();
    const std::uint8_t wanted = requests & static_cast<std::uint8_t>(~masks);
    for (unsigned r = 0; r < 8; ++r) {
        const unsigned level = (highest + r) % 8;
        if (serving >= 0 && rank(level) >= rank(static_cast<unsigned>(serving))) return -1;
        if (wanted & bitOf(level)) return static_cast<int>(level);
    }
    return -1;
}

// The first INTA takes the request into service; the next two fetch the vector. A request gone
// by INTA (a level that fell) is answered with IR7's vector, as the data sheet has it.
std::optional<InterruptAcknowledge> Intel8259::acknowledge() {
    if (stage != Stage::READY) return std::nullopt;
    const int chosen = nextLevel();
    unsigned level = 7;
    if (chosen >= 0) {
        level = static_cast<unsigned>(chosen);
        requests = static_cast<std::uint8_t>(requests & ~bitOf(level));
        if (icw1 & ICW1_LTIM && lines & bitOf(level)) requests |= bitOf(level);
        if (!autoEoi)
            inService |= bitOf(level);
        else if (rotateInAutoEoi)
            highest = (level + 1) % 8;
    }
    const std::uint16_t vector = vectorOf(level);
    return InterruptAcknowledge{
        {CALL, static_cast<std::uint8_t>(vector), static_cast<std::uint8_t>(vector >> 8)}, 3};
}
