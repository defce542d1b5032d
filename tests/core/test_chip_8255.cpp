// The 8255A programmable peripheral interface against its data sheet: the control word's modes
// and directions, port C's bit set/reset, and mode 1's strobed handshakes with INTR.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "io/chips/intel8255.h"

namespace {

constexpr std::uint8_t BASE = 0x40; // A 40H, B 41H, C 42H, control 43H
constexpr std::uint8_t PORT_A = 0x40, PORT_B = 0x41, PORT_C = 0x42, CONTROL = 0x43;

// One access: an OUT, an IN with the byte it must read, the board driving a port's pins, a
// peripheral's strobe or acknowledge, or a look at an INTR pin.
struct Step {
    enum Kind { OUT, IN, PINS, STROBE, ACK, INTR } kind;
    std::uint8_t port;  // for STROBE and ACK: 0 port A, 1 port B; for INTR: the pin
    std::uint8_t value; // written, expected, driven or strobed; for INTR 1 or 0
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

void play(const Case& each) {
    Intel8255 chip(BASE);
    int number = 0;
    for (const Step& step : each.steps) {
        ++number;
        switch (step.kind) {
        case Step::OUT: chip.out(step.port, step.value); break;
        case Step::IN: EXPECT_EQ(chip.in(step.port), step.value) << each.name << ", step " << number; break;
        case Step::PINS: chip.drivePins(step.port, step.value); break;
        case Step::STROBE: chip.strobe(static_cast<Intel8255::Port>(step.port), step.value); break;
        case Step::ACK: chip.acknowledgeOutput(static_cast<Intel8255::Port>(step.port)); break;
        case Step::INTR:
            EXPECT_EQ(chip.output(step.port), step.value != 0) << each.name << ", step " << number;
            break;
        }
    }
}

TEST(Chip8255, ModeZeroDirectionsAndBitSetReset) {
    const Case CASES[] = {
        {"80H: every port an output latch",
         {{Step::OUT, CONTROL, 0x80},
          {Step::PINS, PORT_A, 0x12},
          {Step::IN, PORT_A, 0x00},
          {Step::OUT, PORT_A, 0x55},
          {Step::OUT, PORT_B, 0xAA},
          {Step::OUT, PORT_C, 0x0F},
          {Step::IN, PORT_A, 0x55},
          {Step::IN, PORT_B, 0xAA},
          {Step::IN, PORT_C, 0x0F}}},
        {"9BH: every port reads its pins",
         {{Step::OUT, CONTROL, 0x9B},
          {Step::PINS, PORT_A, 0x3C},
          {Step::PINS, PORT_B, 0x81},
          {Step::PINS, PORT_C, 0x5A},
          {Step::OUT, PORT_A, 0x00},
          {Step::IN, PORT_A, 0x3C},
          {Step::IN, PORT_B, 0x81},
          {Step::IN, PORT_C, 0x5A}}},
        {"90H: A in, B and C out",
         {{Step::OUT, CONTROL, 0x90},
          {Step::PINS, PORT_A, 0x77},
          {Step::OUT, PORT_B, 0x11},
          {Step::IN, PORT_A, 0x77},
          {Step::IN, PORT_B, 0x11}}},
        {"82H: B in",
         {{Step::OUT, CONTROL, 0x82},
          {Step::PINS, PORT_B, 0xC3},
          {Step::OUT, PORT_A, 0x01},
          {Step::IN, PORT_B, 0xC3},
          {Step::IN, PORT_A, 0x01}}},
        {"88H: port C upper in, lower out",
         {{Step::OUT, CONTROL, 0x88},
          {Step::PINS, PORT_C, 0xA5},
          {Step::OUT, PORT_C, 0xFF},
          {Step::IN, PORT_C, 0xAF}}},
        {"a mode set clears the output latches",
         {{Step::OUT, CONTROL, 0x80},
          {Step::OUT, PORT_B, 0xFF},
          {Step::OUT, CONTROL, 0x80},
          {Step::IN, PORT_B, 0x00}}},
        {"bit set/reset: 0FH sets PC7, 0EH resets it, 01H sets PC0, 06H resets PC3",
         {{Step::OUT, CONTROL, 0x80},
          {Step::OUT, PORT_C, 0x08},
          {Step::OUT, CONTROL, 0x0F},
          {Step::IN, PORT_C, 0x88},
          {Step::OUT, CONTROL, 0x01},
          {Step::IN, PORT_C, 0x89},
          {Step::OUT, CONTROL, 0x0E},
          {Step::OUT, CONTROL, 0x06},
          {Step::IN, PORT_C, 0x01}}},
        {"the control register reads FFH", {{Step::OUT, CONTROL, 0x80}, {Step::IN, CONTROL, 0xFF}}},
    };
    for (const Case& each : CASES)
        play(each);
}

TEST(Chip8255, ModeOneHandshakes) {
    const Case CASES[] = {
        // B0H: group A mode 1 input. PC3 INTRA, PC4 STBA (INTE A in the status), PC5 IBFA.
        {"A strobed in: STB sets IBF and INTR, IN clears them",
         {{Step::OUT, CONTROL, 0xB0},
          {Step::STROBE, 0, 0x5A},
          {Step::IN, PORT_C, 0x20},
          {Step::INTR, 0, 0},
          {Step::IN, PORT_A, 0x5A},
          {Step::OUT, CONTROL, 0x09},
          {Step::STROBE, 0, 0x6B},
          {Step::IN, PORT_C, 0x38},
          {Step::INTR, 0, 1},
          {Step::PINS, PORT_A, 0x00},
          {Step::IN, PORT_A, 0x6B},
          {Step::IN, PORT_C, 0x10},
          {Step::INTR, 0, 0}}},
        // A0H: group A mode 1 output. PC7 OBFA (active low), PC6 ACKA (INTE A in the status), PC3.
        {"A strobed out: INTR while the buffer is free, OUT fills it, ACK frees it",
         {{Step::OUT, CONTROL, 0xA0},
          {Step::IN, PORT_C, 0x80},
          {Step::OUT, CONTROL, 0x0D},
          {Step::IN, PORT_C, 0xC8},
          {Step::INTR, 0, 1},
          {Step::OUT, PORT_A, 0x77},
          {Step::IN, PORT_C, 0x40},
          {Step::INTR, 0, 0},
          {Step::IN, PORT_A, 0x77},
          {Step::ACK, 0, 0},
          {Step::IN, PORT_C, 0xC8},
          {Step::INTR, 0, 1}}},
        // 86H: group B mode 1 input. PC0 INTRB, PC1 IBFB, PC2 STBB (INTE B).
        {"B strobed in",
         {{Step::OUT, CONTROL, 0x86},
          {Step::OUT, CONTROL, 0x05},
          {Step::STROBE, 1, 0x21},
          {Step::IN, PORT_C, 0x07},
          {Step::INTR, 1, 1},
          {Step::INTR, 0, 0},
          {Step::IN, PORT_B, 0x21},
          {Step::IN, PORT_C, 0x04},
          {Step::INTR, 1, 0}}},
        // 84H: group B mode 1 output. PC1 OBFB, PC2 ACKB (INTE B), PC0 INTRB. PC4-PC7 stay plain.
        {"B strobed out beside plain port C lines",
         {{Step::OUT, CONTROL, 0x84},
          {Step::OUT, CONTROL, 0x05},
          {Step::OUT, PORT_C, 0xF7},
          {Step::IN, PORT_C, 0xF7},
          {Step::OUT, PORT_B, 0x99},
          {Step::IN, PORT_C, 0xF4},
          {Step::ACK, 1, 0},
          {Step::IN, PORT_C, 0xF7}}},
    };
    for (const Case& each : CASES)
        play(each);
}

} // namespace
