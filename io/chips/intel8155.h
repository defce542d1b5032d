#pragma once
// The Intel 8155: 256 bytes of static RAM, three I/O ports and a 14-bit timer, as on the SDK-85
// and its descendants. Six port addresses from its first (A2-A0):
//   +0 command (write) / status (read)   +1 port A   +2 port B   +3 port C (6 bits)
//   +4 timer count, low 8 bits            +5 timer mode (bits 7-6) and count high 6 bits
// The RAM answers at its own memory range (256 bytes), which the board gives it.
//
// Command:  7-6 timer (00 nothing, 01 stop now, 10 stop after terminal count, 11 start: load the
//           count and mode, or take a new one at the next terminal count)   5 IEB   4 IEA
//           3-2 port C (00 ALT1 input, 11 ALT2 output, 01 ALT3 and 10 ALT4: A/B strobed, not
//           built: read as ALT1)   1 port B output   0 port A output
// Status:   6 TIMER (terminal count reached; reading the status clears it)   5-0 the strobed
//           ports' INTE, BF and INTR (0 here: strobed mode is not built)
// Timer modes (TIMER OUT): 00 low for the second half of each count, once; 01 the same, a square
//   wave, again and again; 10 one low pulse at terminal count; 11 a low pulse at every terminal
//   count. The count is 2 to 3FFFH; TIMER IN is the board's clock. Output pin 0 is TIMER OUT
//   inverted, as the kits wire it through an inverter to TRAP or RST 7.5: it rises when TIMER
//   OUT falls.

#include <array>
#include <cstdint>

#include "io/device.h"

class Intel8155 : public Device {
  public:
    Intel8155(std::uint8_t firstPort, std::uint16_t ramAddress, std::uint64_t clockHz, std::uint64_t cpuHz);

    std::uint8_t in(std::uint8_t port) override;
    void out(std::uint8_t port, std::uint8_t value) override;
    std::uint8_t readMemory(std::uint16_t address) override { return ram[address & 0xFF]; }
    void writeMemory(std::uint16_t address, std::uint8_t value) override { ram[address & 0xFF] = value; }
    void tick(std::uint64_t tStates) override;
    bool output(unsigned pin) const override { return pin == 0 && !timerOut; }
    bool interruptOutput() const override { return output(0); }
    bool roseSinceLastLook(unsigned pin) override;
    void drivePins(std::uint8_t port, std::uint8_t value) override;
    void reset() override;

    // TIMER IN pulses straight to the timer.
    void pulse(std::uint64_t count);
    bool timerOutput() const { return timerOut; }

  private:
    void timerClock();
    void startTimer();

    std::uint8_t base;
    std::uint64_t chipHz, cpuHz, phase = 0;
    std::array<std::uint8_t, 256> ram{};
    std::uint8_t command = 0;
    std::array<std::uint8_t, 3> latch{}, pins{};
    std::uint16_t countRegister = 0; // 14 bits and the mode in bits 15-14
    bool running = false, stopAtCount = false, newCountAtTc = false;
    bool terminalCount = false; // the status's TIMER bit
    std::uint16_t remaining = 0;
    bool secondHalf = false;
    bool timerOut = true;
    bool fell = false; // TIMER OUT fell since the board last looked
};
