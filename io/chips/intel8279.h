#pragma once
// The Intel 8279 programmable keyboard/display interface, as its data sheet has it: a keyboard
// scanner with an 8-character FIFO (or an 8x8 sensor RAM), and a 16-byte display RAM that it
// refreshes onto the display's segments. The processor reaches it through two addresses: A0 = 1
// is the command word (written) and the status word (read), A0 = 0 the data (FIFO or display RAM).
//
// Command words, by their top three bits:
//   000 D D K K K   keyboard/display mode set: DD display (00 8 digits left entry, 01 16 left,
//                   10 8 right entry, 11 16 right), KKK keyboard (000 encoded 2-key lockout, 001
//                   decoded, 010/011 N-key rollover, 100/101 sensor matrix, 110/111 strobed input)
//   001 P P P P P   program clock: the prescaler (2-31) that divides the chip's clock to 100 kHz
//   010 AI X A A A  read FIFO/sensor RAM (A A A: the sensor RAM row; AI: auto-increment)
//   011 AI A A A A  read display RAM from address AAAA
//   100 AI A A A A  write display RAM from address AAAA
//   101 X IWA IWB BLA BLB  display write inhibit (per nibble) and blanking
//   110 CD CD CD CF CA     clear: CD2 enables clearing the display RAM to 00 (CD1 CD0 = 0x), 20H
//                   (10) or FFH (11); CF empties the FIFO and drops IRQ; CA both
//   111 E X X X X   end interrupt / error mode set
//
// Status word: 7 Du (display unavailable while clearing) 6 S/E 5 O (overrun) 4 U (underrun)
// 3 F (FIFO full) 2-0 N (characters in the FIFO).
//
// A key in the FIFO is CNTL SHIFT SCAN(3) RETURN(3): the scan row and the return line it closed.
// IRQ is high while the FIFO holds a character (in sensor mode: after a sensor change until End
// Interrupt).

#include <array>
#include <cstdint>
#include <deque>

#include "io/device.h"

class Intel8279 : public Device {
  public:
    static constexpr std::size_t FIFO_DEPTH = 8;
    static constexpr std::size_t DISPLAY_SIZE = 16;
    // Status word bits.
    static constexpr std::uint8_t STATUS_DISPLAY_UNAVAILABLE = 0x80;
    static constexpr std::uint8_t STATUS_SENSOR_ERROR = 0x40;
    static constexpr std::uint8_t STATUS_OVERRUN = 0x20;
    static constexpr std::uint8_t STATUS_UNDERRUN = 0x10;
    static constexpr std::uint8_t STATUS_FULL = 0x08;
    static constexpr std::uint8_t STATUS_COUNT = 0x07;

    // selectBit: the address bit that reaches the chip's A0 (0 on an I/O port pair; the evaluation
    // kit wires A8, so its data sits at 1800H and its command/status at 1900H).
    explicit Intel8279(unsigned selectBit = 0) : selectMask(static_cast<std::uint16_t>(1u << selectBit)) {}

    // The processor's side.
    std::uint8_t in(std::uint8_t port) override { return read(port & selectMask); }
    void out(std::uint8_t port, std::uint8_t value) override { write(port & selectMask, value); }
    std::uint8_t readMemory(std::uint16_t address) override { return read(address & selectMask); }
    void writeMemory(std::uint16_t address, std::uint8_t value) override {
        write(address & selectMask, value);
    }
    bool interruptOutput() const override { return irq; }
    // RESET: the data sheet's power-on state: 16 digits left entry, encoded scan with 2-key
    // lockout, the prescaler at 31, display RAM and FIFO cleared.
    void reset() override;

    // The keyboard's side: a key closed at scan row and return line, with the CNTL and SHIFT
    // inputs. Into the FIFO in keyboard modes (a full FIFO sets overrun and loses the key); into
    // the sensor RAM row in sensor mode.
    void pressKey(unsigned scanRow, unsigned returnLine, bool shift = false, bool control = false);
    void pressKey(std::uint8_t code) {
        pressKey((code >> 3) & 7, code & 7, (code & 0x40) != 0, (code & 0x80) != 0);
    }

    // What the display shows: display RAM as the segments see it (blanked nibbles read 0).
    std::uint8_t shownDigit(std::size_t position) const;
    const std::array<std::uint8_t, DISPLAY_SIZE>& displayRam() const { return display; }
    std::size_t fifoCount() const { return fifo.size(); }
    std::uint8_t status() const;
    // Whether the processor waits for the keyboard: it read the status twice in a row (nothing else
    // of the chip between) and found the FIFO empty, or read the empty FIFO. The runner presses
    // its next key then; a key pressed ends the wait.
    bool waitingForKey() const { return emptyPolls >= 2; }
    // The wait is over without a key: the monitor handed the machine to a program.
    void endKeyWait() { emptyPolls = 0; }
    std::uint8_t modeWord() const { return mode; }
    unsigned prescaler() const { return prescale; }

  private:
    std::uint8_t read(unsigned select);
    void write(unsigned select, std::uint8_t value);
    void command(std::uint8_t word);
    void clear(std::uint8_t word);
    std::uint8_t readData();
    void writeData(std::uint8_t value);
    bool sensorMode() const { return (mode & 0x06) == 0x04; }
    bool sixteenDigits() const { return (mode & 0x08) != 0; }
    bool rightEntry() const { return (mode & 0x10) != 0; }
    void updateIrq();

    std::uint16_t selectMask;
    std::uint8_t mode = 0x08;
    unsigned prescale = 31;
    std::array<std::uint8_t, DISPLAY_SIZE> display{};
    std::array<std::uint8_t, 8> sensor{};
    std::deque<std::uint8_t> fifo;
    bool overrun = false;
    bool underrun = false;
    bool sensorChanged = false;
    bool irq = false;
    unsigned emptyPolls = 0; // status reads in a row that found the FIFO empty
    // Which the data reads: the FIFO/sensor RAM or the display RAM (the last read command says).
    bool readingDisplay = false;
    unsigned sensorRow = 0;
    bool sensorIncrement = false;
    // The one display RAM address that reads and writes share, and its auto-increment.
    unsigned displayAddress = 0;
    bool displayIncrement = false;
    std::uint8_t inhibit = 0; // IW A (0x08: high nibble), IW B (0x04: low nibble)
    std::uint8_t blank = 0;   // BL A (0x02: high nibble), BL B (0x01: low nibble)
};
