#pragma once
// The Intel 8251A USART in its asynchronous mode: the data register at the first port (C/D = 0),
// the mode, command and status registers at the second (C/D = 1).
//
// After RESET (or a command with IR) the next control byte is the mode word:
//   7-6 stop bits (01 one, 10 one and a half, 11 two)   5 EP even parity   4 PEN parity on
//   3-2 character length (00 5 bits ... 11 8 bits)   1-0 baud factor (01 x1, 10 x16, 11 x64;
//   00 is the synchronous mode, not built)
// Every control byte after it is a command word:
//   6 IR internal reset   5 RTS   4 ER error reset   3 SBRK   2 RxE   1 DTR   0 TxEN
// Status:  7 DSR   6 SYNDET   5 FE   4 OE overrun   3 PE   2 TxEMPTY   1 RxRDY   0 TxRDY
//
// A character takes (start + length + parity + stop bits) x the baud factor clocks of TxC/RxC,
// clockHz against the processor's cpuHz. A byte written while the transmitter is busy waits in
// the buffer (TxRDY low); the line receives the next character only when RxE is on, and a
// character not read before the next one arrives is lost (OE).
//
// The outside world is two callbacks: the line's receiver end gets each character sent, and the
// sender end is asked for the next character when the program looks for one (RxE on, RxRDY low,
// the status read) and no character is on its way; none means nothing more will come.

#include <cstdint>
#include <functional>
#include <optional>

#include "io/device.h"

class Intel8251 : public Device {
  public:
    using Sink = std::function<void(std::uint8_t)>;
    using Source = std::function<std::optional<std::uint8_t>()>;

    Intel8251(std::uint8_t firstPort, std::uint64_t clockHz, std::uint64_t cpuHz);

    std::uint8_t in(std::uint8_t port) override;
    void out(std::uint8_t port, std::uint8_t value) override;
    void tick(std::uint64_t tStates) override;
    // TxRDY (pin 0) and RxRDY (pin 1), as the chip's pins have them.
    bool output(unsigned pin) const override;
    void reset() override;

    void connect(Sink sent, Source received) {
        sink = std::move(sent);
        source = std::move(received);
    }
    // A character arriving on the line now, as a terminal's key (the window's Serial tab).
    void receive(std::uint8_t character);
    std::uint8_t status() const;
    std::uint8_t modeWord() const { return mode; }
    std::uint8_t commandWord() const { return command; }

  private:
    std::uint64_t characterTStates() const;

    std::uint8_t base;
    std::uint64_t chipHz;
    std::uint64_t cpuHz;
    bool expectingMode = true;
    std::uint8_t mode = 0;
    std::uint8_t command = 0;
    std::optional<std::uint8_t> buffer;   // written, waiting for the transmitter
    std::optional<std::uint8_t> shifting; // on its way out
    std::uint64_t shiftLeft = 0;          // T-states until it is out
    std::optional<std::uint8_t> arriving; // on its way in
    std::uint64_t arriveLeft = 0;
    std::optional<std::uint8_t> received; // RxRDY: in the receive buffer
    bool overrun = false;
    bool sourceEnded = false;
    Sink sink;
    Source source;
};
