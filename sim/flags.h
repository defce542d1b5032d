#pragma once
// The flags byte of this machine and the free helpers behind the flag rules.
//
// Bit layout (this simulator's own, not the data sheet's PSW):
//   bit 7  0x80  S   sign: bit 7 of the result
//   bit 5  0x20  Z   zero: the result is 0
//   bit 3  0x08  P   parity: the result has an even number of 1 bits
//   bit 1  0x02  AC  auxiliary carry: carry or borrow between the low and high nibble
//   bit 0  0x01  CY  carry: carry out of bit 7, or borrow
// Bits 6, 4 and 2 belong to no flag. No flag rule sets them; only POP PSW can, and every helper
// leaves them as they are.

#include <cstdint>

constexpr std::uint8_t FLAG_S = 0x80;
constexpr std::uint8_t FLAG_Z = 0x20;
constexpr std::uint8_t FLAG_P = 0x08;
constexpr std::uint8_t FLAG_AC = 0x02;
constexpr std::uint8_t FLAG_CY = 0x01;
// The bits no flag rule touches.
constexpr std::uint8_t FLAGS_UNUSED = 0x54;
// The selections handed to updateSZP: DCR and DCX set S, Z and P (the other selected bits name no
// flag and are ignored); DAA sets S, Z and P after its own AC and CY.
constexpr std::uint8_t SZP_OF_DECREMENT = 0xFE;
constexpr std::uint8_t SZP_OF_DAA = 0xA8;

// True when value has an even number of 1 bits (0 counts as even).
bool parityEven(std::uint8_t value);
bool parityEven16(std::uint16_t value);
// True when adding the low nibbles of x and y carries into bit 4.
bool halfCarry(std::uint8_t x, std::uint8_t y);
