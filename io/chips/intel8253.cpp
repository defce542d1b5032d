#include "io/chips/intel8253.h"

namespace {

constexpr unsigned CONTROL = 3;
constexpr unsigned READ_BACK = 3; // SC 11
constexpr unsigned RW_LATCH = 0, RW_LSB = 1, RW_MSB = 2;
constexpr std::uint8_t READ_BACK_NO_COUNT = 0x20;
constexpr std::uint8_t READ_BACK_NO_STATUS = 0x10;

unsigned rwOf(std::uint8_t control) {
    return (control >> 4) & 3;
}

// Four BCD digits as a number (a digit above 9 counts as what its bits say), and back.
unsigned fromBcd(unsigned bcd) {
    return ((bcd >> 12) & 0xF) * 1000 + ((bcd >> 8) & 0xF) * 100 + ((bcd >> 4) & 0xF) * 10 + (bcd & 0xF);
}
unsigned toBcd(unsigned value) {
    return (value / 1000 % 10) << 12 | (value / 100 % 10) << 8 | (value / 10 % 10) << 4 | value % 10;
}

} // namespace

Intel8253::Intel8253(std::uint8_t firstPort, std::uint64_t clockHz, std::uint64_t cpuHz, bool readBack)
    : base(firstPort), chipHz(clockHz), cpuHz(cpuHz == 0 ? 1 : cpuHz), hasReadBack(readBack) {
    reset();
}

// After power-on the counters' modes and counts are undefined; here they sit idle until
// programmed, with OUT high, so that programming a mode that starts high is no edge.
void Intel8253::reset() {
    for (Counter& c : counters) {
        c = Counter{};
        c.out = true;
    }
    phase = 0;
}

bool Intel8253::roseSinceLastLook(unsigned pin) {
    if (pin > 2) return false;
    const bool rose = counters[pin].rose;
    counters[pin].rose = false;
    return rose;
}

void Intel8253::out(std::uint8_t port, std::uint8_t value) {
    const unsigned which = (port - base) & 3;
    if (which == CONTROL)
        program(counters[(value >> 6) == READ_BACK ? 0 : value >> 6], value);
    else
        writeCount(counters[which], value);
}

std::uint8_t Intel8253::in(std::uint8_t port) {
    const unsigned which = (port - base) & 3;
    if (which == CONTROL) return 0xFF; // the control register cannot be read
    return readCount(counters[which]);
}

void Intel8253::program(Counter& c, std::uint8_t word) {
    if ((word >> 6) == READ_BACK) {
        if (hasReadBack) readBackCommand(word);
        return;
    }
    if (rwOf(word) == RW_LATCH) {
        latchCount(c);
        return;
    }
    const bool gate = c.gate;
    c = Counter{};
    c.gate = gate;
    c.control = word & 0x3F;
    c.mode = (word >> 1) & 7;
    if (c.mode > 5) c.mode -= 4; // 110 and 111 are modes 2 and 3
    c.bcd = (word & 1) != 0;
    c.out = c.mode != 0;
    c.nullCount = true;
}

void Intel8253::writeCount(Counter& c, std::uint8_t value) {
    switch (rwOf(c.control)) {
    case RW_LSB: c.written = value; break;
    case RW_MSB: c.written = static_cast<unsigned>(value) << 8; break;
    default:
        if (!c.writeHigh) {
            c.written = (c.written & 0xFF00) | value;
            c.writeHigh = true;
            // Mode 0: the first byte of a new count stops the count and drops OUT at once.
            if (c.mode == 0) {
                c.counting = false;
                c.out = false;
            }
            return;
        }
        c.written = (c.written & 0x00FF) | static_cast<unsigned>(value) << 8;
        c.writeHigh = false;
        break;
    }
    c.nullCount = true;
    switch (c.mode) {
    case 0:
        c.out = false;
        c.loadPending = true;
        break;
    case 4: c.loadPending = true; break;
    case 2:
    case 3: // a count written while counting takes over at the end of the current period
        if (!c.counting) c.loadPending = true;
        break;
    default: break; // modes 1 and 5 wait for GATE
    }
}

std::uint8_t Intel8253::readCount(Counter& c) {
    if (c.statusLatched) {
        c.statusLatched = false;
        return c.latchedStatus;
    }
    unsigned value = c.countLatched ? c.latchedCount : c.element;
    if (c.bcd) value = toBcd(value);
    const unsigned rw = rwOf(c.control);
    bool high = rw == RW_MSB;
    if (rw != RW_LSB && rw != RW_MSB) {
        high = c.readHigh;
        c.readHigh = !c.readHigh;
    }
    if (c.countLatched && (rw != RW_LSB && rw != RW_MSB ? high : true)) c.countLatched = false;
    return static_cast<std::uint8_t>(high ? value >> 8 : value);
}

void Intel8253::latchCount(Counter& c) {
    if (c.countLatched) return; // a second latch before the read is ignored
    c.countLatched = true;
    c.latchedCount = c.element;
}

std::uint8_t Intel8253::status(const Counter& c) const {
    return static_cast<std::uint8_t>((c.out ? 0x80 : 0) | (c.nullCount ? 0x40 : 0) | c.control);
}

void Intel8253::readBackCommand(std::uint8_t word) {
    for (unsigned which = 0; which < 3; ++which) {
        if (!(word & (2u << which))) continue;
        Counter& c = counters[which];
        if (!(word & READ_BACK_NO_COUNT)) latchCount(c);
        if (!(word & READ_BACK_NO_STATUS) && !c.statusLatched) {
            c.statusLatched = true;
            c.latchedStatus = status(c);
        }
    }
}

void Intel8253::setGate(unsigned counter, bool high) {
    if (counter > 2) return;
    Counter& c = counters[counter];
    const bool rising = high && !c.gate;
    c.gate = high;
    if (!high && (c.mode == 2 || c.mode == 3)) setOut(c, true);
    if (!rising) return;
    if (c.mode == 1 || c.mode == 5) c.triggered = true;
    if ((c.mode == 2 || c.mode == 3) && !c.nullCount) c.loadPending = true;
    if ((c.mode == 2 || c.mode == 3) && c.counting) c.loadPending = true;
}

void Intel8253::tick(std::uint64_t tStates) {
    const unsigned __int128 total = static_cast<unsigned __int128>(tStates) * chipHz + phase;
    phase = static_cast<std::uint64_t>(total % cpuHz);
    pulse(static_cast<std::uint64_t>(total / cpuHz));
}

void Intel8253::pulse(std::uint64_t count) {
    for (Counter& c : counters) {
        if (!c.counting && !c.loadPending && !c.triggered) continue;
        for (std::uint64_t i = 0; i < count; ++i)
            clock(c);
    }
}

unsigned Intel8253::decremented(const Counter& c, unsigned by) const {
    return (c.element + modulus(c) - by) % modulus(c);
}

// The count register into the counting element. Mode 3 counts by two from the even part.
void Intel8253::load(Counter& c) {
    c.initial = c.bcd ? fromBcd(c.written) % 10000 : c.written & 0xFFFF;
    c.element = c.mode == 3 ? c.initial & ~1u : c.initial;
    c.counting = true;
    c.loadPending = false;
    c.nullCount = false;
    c.armed = true;
    c.extraClock = false;
}

void Intel8253::clock(Counter& c) {
    if (c.triggered) { // modes 1 and 5: the pulse after GATE's rising edge loads the count
        c.triggered = false;
        load(c);
        if (c.mode == 1) setOut(c, false);
        return;
    }
    if (c.loadPending) {
        load(c);
        return;
    }
    if (!c.counting) return;
    if (!c.gate && c.mode != 1 && c.mode != 5) return;
    switch (c.mode) {
    case 0:
    case 1:
        c.element = decremented(c, 1);
        if (c.element == 0) setOut(c, true);
        break;
    case 2:
        c.element = decremented(c, 1);
        if (c.element == 1) setOut(c, false);
        if (c.element == 0) {
            setOut(c, true);
            load(c);
        }
        break;
    case 3:
        if (c.extraClock) {
            setOut(c, !c.out);
            load(c);
            return;
        }
        c.element = decremented(c, 2);
        if (c.element != 0) break;
        if ((c.initial & 1) && c.out) {
            c.extraClock = true;
            return;
        }
        setOut(c, !c.out);
        load(c);
        break;
    default: // modes 4 and 5
        if (c.strobeLow) {
            c.strobeLow = false;
            setOut(c, true);
        }
        c.element = decremented(c, 1);
        if (c.element == 0 && c.armed) {
            c.armed = false;
            setOut(c, false);
            c.strobeLow = true;
        }
        break;
    }
}
