#pragma once
// The flags byte and the free helpers behind the flag rules.
//
// Bit layout of this simulator's own rules (the default):
//   bit 7  0x80  S   sign: bit 7 of the result
//   bit 5  0x20  Z   zero: the result is 0
//   bit 3  0x08  P   parity: the result has an even number of 1 bits
//   bit 1  0x02  AC  auxiliary carry: carry or borrow between the low and high nibble
//   bit 0  0x01  CY  carry: carry out of bit 7, or borrow
// Bits 6, 4 and 2 belong to no flag. No flag rule sets them; only POP PSW can, and every helper
// leaves them as they are.
//
// Under the Intel 8085 data sheet's rules the flags byte is the processor status word as PUSH PSW
// stores it on a real 8085: S 0x80, Z 0x40, AC 0x10, P 0x04, CY 0x01; bit 1 always reads 1 and
// bits 5 and 3 always read 0.

#include <array>
#include <cstdint>

constexpr std::uint8_t FLAG_S = 0x80;
constexpr std::uint8_t FLAG_Z = 0x20;
constexpr std::uint8_t FLAG_P = 0x08;
constexpr std::uint8_t FLAG_AC = 0x02;
constexpr std::uint8_t FLAG_CY = 0x01;
// Every flag, as a selection of flags by name.
constexpr std::uint8_t ALL_FLAGS = FLAG_S | FLAG_Z | FLAG_P | FLAG_AC | FLAG_CY;
constexpr std::uint8_t FLAGS_SZP = FLAG_S | FLAG_Z | FLAG_P;
// The bits no flag rule touches.
constexpr std::uint8_t FLAGS_UNUSED = 0x54;
// The selections handed to updateSZP: DCR and DCX set S, Z and P (the other selected bits name no
// flag and are ignored); DAA sets S, Z and P after its own AC and CY.
constexpr std::uint8_t SZP_OF_DECREMENT = 0xFE;
constexpr std::uint8_t SZP_OF_DAA = 0xA8;

// The data sheet's processor status word.
constexpr std::uint8_t INTEL_FLAG_S = 0x80;
constexpr std::uint8_t INTEL_FLAG_Z = 0x40;
constexpr std::uint8_t INTEL_FLAG_AC = 0x10;
constexpr std::uint8_t INTEL_FLAG_P = 0x04;
constexpr std::uint8_t INTEL_FLAG_CY = 0x01;
constexpr std::uint8_t INTEL_FLAGS_ONE = 0x02;

// True when value has an even number of 1 bits (0 counts as even).
constexpr bool parityEven(std::uint8_t value) {
    unsigned ones = 0;
    for (unsigned v = value; v != 0; v >>= 1)
        ones += v & 1;
    return ones % 2 == 0;
}
bool parityEven16(std::uint16_t value);
// True when adding the low nibbles of x and y carries into bit 4.
bool halfCarry(std::uint8_t x, std::uint8_t y);

// Where each flag lives in the flags byte under one set of rules, with the S, Z and P bits of
// every result worked out once.
struct FlagLayout {
    std::uint8_t s, z, ac, p, cy;
    std::uint8_t kept;      // bits that keep their value when an 8-bit helper rewrites the flags
    std::uint8_t alwaysOne; // bits that always read 1
    std::array<std::uint8_t, 256> signZeroParity;

    constexpr std::uint8_t flagBits() const { return s | z | ac | p | cy; }
};

constexpr FlagLayout makeFlagLayout(std::uint8_t s, std::uint8_t z, std::uint8_t ac, std::uint8_t p,
                                    std::uint8_t cy, std::uint8_t kept, std::uint8_t alwaysOne) {
    FlagLayout layout{s, z, ac, p, cy, kept, alwaysOne, {}};
    for (unsigned r = 0; r < 256; ++r)
        layout.signZeroParity[r] = static_cast<std::uint8_t>(
            (r & 0x80 ? s : 0) | (r == 0 ? z : 0) | (parityEven(static_cast<std::uint8_t>(r)) ? p : 0));
    return layout;
}

inline constexpr FlagLayout KESTRIN_FLAGS =
    makeFlagLayout(FLAG_S, FLAG_Z, FLAG_AC, FLAG_P, FLAG_CY, FLAGS_UNUSED, 0);
inline constexpr FlagLayout INTEL_FLAGS = makeFlagLayout(INTEL_FLAG_S, INTEL_FLAG_Z, INTEL_FLAG_AC,
                                                         INTEL_FLAG_P, INTEL_FLAG_CY, 0, INTEL_FLAGS_ONE);

// Under the rules with the undocumented instructions the flags byte is the data sheet's, with
// the chip's V and K flags in its spare bits 1 and 5 (isa/undocumented.h). The 8-bit helpers keep
// them; the undocumented rules set them after each instruction (sim/undocumented.cpp).
constexpr std::uint8_t UNDOCUMENTED_FLAG_V = 0x02;
constexpr std::uint8_t UNDOCUMENTED_FLAG_K = 0x20;
inline constexpr FlagLayout UNDOCUMENTED_FLAGS =
    makeFlagLayout(INTEL_FLAG_S, INTEL_FLAG_Z, INTEL_FLAG_AC, INTEL_FLAG_P, INTEL_FLAG_CY,
                   UNDOCUMENTED_FLAG_V | UNDOCUMENTED_FLAG_K, 0);
