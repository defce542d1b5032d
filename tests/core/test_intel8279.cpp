// The 8279 keyboard/display interface against its data sheet, command word by command word: each
// case writes commands and data to the chip (C: command, D: data), presses keys and checks what
// the data and status reads give back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/chips/intel8279.h"

namespace {

// One access: 'C' writes a command, 'D' writes data, 'K' presses the key with that code, 'S' reads
// the status and expects value, 'R' reads data and expects value, 'I' expects IRQ to be value.
struct Access {
    char what;
    std::uint8_t value;
};

struct ChipCase {
    const char* name;
    std::vector<Access> accesses;
};

void play(Intel8279& chip, const ChipCase& test) {
    for (std::size_t i = 0; i < test.accesses.size(); ++i) {
        const Access& access = test.accesses[i];
        const std::string where = std::string(test.name) + ", access " + std::to_string(i + 1);
        switch (access.what) {
        case 'C': chip.out(1, access.value); break;
        case 'D': chip.out(0, access.value); break;
        case 'K': chip.pressKey(access.value); break;
        case 'S': EXPECT_EQ(chip.in(1), access.value) << where; break;
        case 'R': EXPECT_EQ(chip.in(0), access.value) << where; break;
        case 'I': EXPECT_EQ(chip.interruptOutput(), access.value != 0) << where; break;
        default: FAIL() << where;
        }
    }
}

TEST(Intel8279, CommandByCommand) {
    const std::vector<ChipCase> cases = {
        {"keys enter the FIFO in order; the status counts them; IRQ while any is left",
         {{'S', 0x00},
          {'I', 0},
          {'K', 0x05},
          {'K', 0x13},
          {'S', 0x02},
          {'I', 1},
          {'C', 0x40},
          {'R', 0x05},
          {'I', 1},
          {'R', 0x13},
          {'S', 0x00},
          {'I', 0}}},
        {"an encoded key is CNTL SHIFT SCAN RETURN", {{'K', 0xC0 | 0x2B}, {'C', 0x40}, {'R', 0xEB}}},
        {"eight keys fill the FIFO; a ninth is lost and sets overrun",
         {{'K', 1},
          {'K', 2},
          {'K', 3},
          {'K', 4},
          {'K', 5},
          {'K', 6},
          {'K', 7},
          {'K', 8},
          {'S', 0x08 | 0x00},
          {'K', 9},
          {'S', 0x28},
          {'C', 0x40},
          {'R', 1}}},
        {"reading the empty FIFO sets underrun until CF clears it",
         {{'C', 0x40}, {'R', 0x00}, {'S', 0x10}, {'C', 0xC2}, {'S', 0x00}}},
        {"write display RAM with auto-increment, read it back from an address",
         {{'C', 0x90},
          {'D', 0x11},
          {'D', 0x22},
          {'D', 0x33},
          {'C', 0x61},
          {'R', 0x22},
          {'R', 0x22},
          {'C', 0x70},
          {'R', 0x11},
          {'R', 0x22},
          {'R', 0x33}}},
        {"without auto-increment every write goes to the same digit",
         {{'C', 0x83}, {'D', 0x11}, {'D', 0x44}, {'C', 0x63}, {'R', 0x44}}},
        {"the display address wraps from 15 to 0",
         {{'C', 0x9F}, {'D', 0xAA}, {'D', 0xBB}, {'C', 0x60}, {'R', 0xBB}}},
        {"clear display to 20H, to FFH, and (CD 0x) to 00",
         {{'C', 0x90},
          {'D', 0x12},
          {'C', 0xD8},
          {'C', 0x60},
          {'R', 0x20},
          {'C', 0xDC},
          {'C', 0x6F},
          {'R', 0xFF},
          {'C', 0xD0},
          {'C', 0x6F},
          {'R', 0x00}}},
        {"clear all empties the FIFO and drops IRQ",
         {{'K', 3}, {'I', 1}, {'C', 0xD1}, {'S', 0x00}, {'I', 0}}},
        {"write inhibit A keeps the high nibble, inhibit B the low",
         {{'C', 0x90},
          {'D', 0x12},
          {'C', 0xA8},
          {'C', 0x80},
          {'D', 0xFF},
          {'C', 0xA4},
          {'C', 0x80},
          {'D', 0x00},
          {'C', 0x60},
          {'R', 0x0F}}},
        {"right entry: each character comes in at the right and the rest move left",
         {{'C', 0x10},
          {'D', 0x01},
          {'D', 0x02},
          {'C', 0x66},
          {'R', 0x01},
          {'R', 0x01},
          {'C', 0x67},
          {'R', 0x02}}},
        {"sensor mode: a closure sets its bit in the row, S/E and IRQ until End Interrupt",
         {{'C', 0x04},
          {'K', (2 << 3) | 5},
          {'S', 0x40},
          {'I', 1},
          {'C', 0x42},
          {'R', 0x20},
          {'C', 0xE0},
          {'S', 0x00},
          {'I', 0}}},
        {"sensor RAM reads with auto-increment walk the rows",
         {{'C', 0x04}, {'K', (1 << 3) | 0}, {'K', (2 << 3) | 7}, {'C', 0x51}, {'R', 0x01}, {'R', 0x80}}},
    };
    for (const ChipCase& test : cases) {
        Intel8279 chip;
        play(chip, test);
    }
}

TEST(Intel8279, ProgramClockModeAndBlanking) {
    Intel8279 chip;
    EXPECT_EQ(chip.prescaler(), 31u);
    chip.out(1, 0x3E); // program clock: divide by 30
    EXPECT_EQ(chip.prescaler(), 30u);
    chip.out(1, 0x00); // 8 digits left entry, encoded scan, 2-key lockout
    EXPECT_EQ(chip.modeWord(), 0x00);
    chip.out(1, 0x90);
    chip.out(0, 0x5B);
    chip.out(1, 0xA2); // blank A: the high nibble's segments go dark
    EXPECT_EQ(chip.shownDigit(0), 0x0B);
    EXPECT_EQ(chip.displayRam()[0], 0x5B);
    chip.reset();
    EXPECT_EQ(chip.modeWord(), 0x08);
    EXPECT_EQ(chip.displayRam()[0], 0x00);
}

// A0 is whichever address bit the board wires to it: on the evaluation kit A8, so 1800H is data
// and 1900H command/status.
TEST(Intel8279, TheBoardChoosesTheAddressBitOfA0) {
    Intel8279 chip(8);
    chip.writeMemory(0x1900, 0x90);
    chip.writeMemory(0x1800, 0x3F);
    EXPECT_EQ(chip.displayRam()[0], 0x3F);
    chip.pressKey(0x11);
    EXPECT_EQ(chip.readMemory(0x1900), 0x01);
}

// A program that polls the status twice in a row and finds nothing waits for a key; one look
// between other work does not.
TEST(Intel8279, APollThatFindsNothingIsAWaitForAKey) {
    Intel8279 chip;
    chip.in(1);
    EXPECT_FALSE(chip.waitingForKey());
    chip.out(0, 0x06);
    chip.in(1);
    EXPECT_FALSE(chip.waitingForKey());
    chip.in(1);
    EXPECT_TRUE(chip.waitingForKey());
    chip.pressKey(0x05);
    EXPECT_FALSE(chip.waitingForKey());
}

} // namespace
