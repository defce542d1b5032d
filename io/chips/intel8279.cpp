#include "io/chips/intel8279.h"

namespace {

constexpr std::uint8_t COMMAND_MASK = 0xE0;
constexpr std::uint8_t MODE_SET = 0x00;
constexpr std::uint8_t PROGRAM_CLOCK = 0x20;
constexpr std::uint8_t READ_FIFO = 0x40;
constexpr std::uint8_t READ_DISPLAY = 0x60;
constexpr std::uint8_t WRITE_DISPLAY = 0x80;
constexpr std::uint8_t INHIBIT_BLANK = 0xA0;
constexpr std::uint8_t CLEAR = 0xC0;
constexpr std::uint8_t END_INTERRUPT = 0xE0;
constexpr std::uint8_t AUTO_INCREMENT = 0x10;

// The byte CD1 CD0 of the clear command fills the display RAM with: 0x all zeros, 10 20H (the
// blank of a display whose segment code for blank is 20H), 11 all ones.
std::uint8_t clearByte(std::uint8_t word) {
    switch ((word >> 2) & 3) {
    case 2: return 0x20;
    case 3: return 0xFF;
    default: return 0x00;
    }
}

} // namespace

void Intel8279::reset() {
    mode = 0x08;
    prescale = 31;
    display.fill(0);
    sensor.fill(0);
    fifo.clear();
    overrun = underrun = sensorChanged = irq = false;
    emptyPolls = 0;
    readingDisplay = false;
    sensorRow = 0;
    sensorIncrement = false;
    displayAddress = 0;
    displayIncrement = false;
    inhibit = blank = 0;
}

std::uint8_t Intel8279::read(unsigned select) {
    if (select == 0) {
        emptyPolls = 0;
        return readData();
    }
    const std::uint8_t word = status();
    emptyPolls = fifo.empty() && !sensorMode() ? emptyPolls + 1 : 0;
    return word;
}

void Intel8279::write(unsigned select, std::uint8_t value) {
    emptyPolls = 0;
    if (select == 0)
        writeData(value);
    else
        command(value);
}

std::uint8_t Intel8279::status() const {
    if (sensorMode())
        return static_cast<std::uint8_t>((sensorChanged ? STATUS_SENSOR_ERROR : 0) |
                                         (overrun ? STATUS_OVERRUN : 0) | (underrun ? STATUS_UNDERRUN : 0));
    return static_cast<std::uint8_t>((overrun ? STATUS_OVERRUN : 0) | (underrun ? STATUS_UNDERRUN : 0) |
                                     (fifo.size() == FIFO_DEPTH ? STATUS_FULL : 0) |
                                     (fifo.size() & STATUS_COUNT));
}

void Intel8279::command(std::uint8_t word) {
    switch (word & COMMAND_MASK) {
    case MODE_SET: mode = word & 0x1F; break;
    case PROGRAM_CLOCK: prescale = word & 0x1F; break;
    case READ_FIFO:
        readingDisplay = false;
        sensorRow = word & 7;
        sensorIncrement = (word & AUTO_INCREMENT) != 0;
        break;
    case READ_DISPLAY: readingDisplay = true; [[fallthrough]];
    case WRITE_DISPLAY:
        displayAddress = word & 0x0F;
        displayIncrement = (word & AUTO_INCREMENT) != 0;
        break;
    case INHIBIT_BLANK:
        inhibit = word & 0x0C;
        blank = word & 0x03;
        break;
    case CLEAR: clear(word); break;
    case END_INTERRUPT:
        // Sensor mode: the sensor RAM may be written again and IRQ drops. (E = 1 selects the
        // special error mode of N-key rollover, which a keypad pressed one key at a time never
        // meets.)
        sensorChanged = false;
        break;
    }
    updateIrq();
}

void Intel8279::clear(std::uint8_t word) {
    const bool clearAll = (word & 0x01) != 0;
    if ((word & 0x10) != 0 || clearAll) {
        display.fill(clearByte(word)); // CA clears with the CD code too
        displayAddress = 0;
    }
    if ((word & 0x02) != 0 || clearAll) {
        fifo.clear();
        overrun = underrun = sensorChanged = false;
        sensorRow = 0;
    }
}

std::uint8_t Intel8279::readData() {
    if (readingDisplay) {
        const std::uint8_t value = display[displayAddress];
        if (displayIncrement) displayAddress = (displayAddress + 1) % DISPLAY_SIZE;
        return value;
    }
    if (sensorMode()) {
        const std::uint8_t value = sensor[sensorRow];
        if (sensorIncrement) sensorRow = (sensorRow + 1) % sensor.size();
        return value;
    }
    if (fifo.empty()) {
        // Reading an empty FIFO is an error the status word keeps until the FIFO is cleared.
        underrun = true;
        emptyPolls = 2;
        return 0;
    }
    const std::uint8_t value = fifo.front();
    fifo.pop_front();
    updateIrq();
    return value;
}

void Intel8279::writeData(std::uint8_t value) {
    // An inhibited nibble keeps what the display RAM holds (IW A the high nibble, IW B the low).
    const std::uint8_t kept =
        static_cast<std::uint8_t>(((inhibit & 0x08) ? 0xF0 : 0) | ((inhibit & 0x04) ? 0x0F : 0));
    if (rightEntry()) {
        // Calculator-style entry: the display moves one place left and the new character comes in
        // at the right-hand end.
        const std::size_t digits = sixteenDigits() ? 16 : 8;
        for (std::size_t i = 0; i + 1 < digits; ++i)
            display[i] = display[i + 1];
        display[digits - 1] = static_cast<std::uint8_t>((display[digits - 1] & kept) | (value & ~kept));
        return;
    }
    std::uint8_t& cell = display[displayAddress];
    cell = static_cast<std::uint8_t>((cell & kept) | (value & ~kept));
    if (displayIncrement) displayAddress = (displayAddress + 1) % DISPLAY_SIZE;
}

void Intel8279::pressKey(unsigned scanRow, unsigned returnLine, bool shift, bool control) {
    emptyPolls = 0;
    if (sensorMode()) {
        sensor[scanRow & 7] |= static_cast<std::uint8_t>(1u << (returnLine & 7));
        sensorChanged = true;
    } else if (fifo.size() == FIFO_DEPTH) {
        overrun = true;
    } else {
        fifo.push_back(static_cast<std::uint8_t>((control ? 0x80 : 0) | (shift ? 0x40 : 0) |
                                                 ((scanRow & 7) << 3) | (returnLine & 7)));
    }
    updateIrq();
}

std::uint8_t Intel8279::shownDigit(std::size_t position) const {
    const std::uint8_t shownNibbles =
        static_cast<std::uint8_t>(((blank & 0x02) ? 0 : 0xF0) | ((blank & 0x01) ? 0 : 0x0F));
    return static_cast<std::uint8_t>(display[position % DISPLAY_SIZE] & shownNibbles);
}

void Intel8279::updateIrq() {
    irq = sensorMode() ? sensorChanged : !fifo.empty();
}
