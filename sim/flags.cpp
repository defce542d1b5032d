// The flag rules: the arithmetic and logic unit of the engine.

#include <bit>

#include "sim/cpu.h"

bool parityEven(std::uint8_t value) {
    return std::popcount(value) % 2 == 0;
}

bool parityEven16(std::uint16_t value) {
    return std::popcount(value) % 2 == 0;
}

bool halfCarry(std::uint8_t x, std::uint8_t y) {
    return (x & 0x0F) + (y & 0x0F) > 15;
}

namespace {

std::uint8_t signZeroParity(std::uint8_t result) {
    std::uint8_t f = 0;
    if (result & 0x80) f |= FLAG_S;
    if (result == 0) f |= FLAG_Z;
    if (parityEven(result)) f |= FLAG_P;
    return f;
}

bool lowNibbleBorrows(std::uint8_t a, std::uint8_t v) {
    return (a & 0x0F) < (v & 0x0F);
}

} // namespace

void Cpu::setFlag(std::uint8_t flag, bool on) {
    flags = on ? (flags | flag) : (flags & ~flag);
}

// S, Z and P from the result, AC and CY as computed; the unused bits keep their value.
void Cpu::storeArithmeticFlags(std::uint8_t result, bool auxCarry, bool carry) {
    std::uint8_t f = signZeroParity(result);
    if (auxCarry) f |= FLAG_AC;
    if (carry) f |= FLAG_CY;
    flags = (flags & FLAGS_UNUSED) | f;
}

std::uint8_t Cpu::add8(std::uint8_t v) {
    const unsigned sum = a + v;
    const auto r = static_cast<std::uint8_t>(sum);
    storeArithmeticFlags(r, halfCarry(a, v), sum > 0xFF);
    return a = r;
}

// The incoming carry is folded into the operand for the half carry, so an operand of 0xFF with
// the carry set counts as 0 there; the carry out is taken from the full sum.
std::uint8_t Cpu::adc8(std::uint8_t v) {
    const unsigned carryIn = flags & FLAG_CY ? 1 : 0;
    const unsigned sum = a + v + carryIn;
    const auto r = static_cast<std::uint8_t>(sum);
    storeArithmeticFlags(r, halfCarry(a, static_cast<std::uint8_t>(v + carryIn)), sum > 0xFF);
    return a = r;
}

// Subtraction flags report borrows: AC when the low nibble borrows, CY when v is larger than a.
std::uint8_t Cpu::sub8(std::uint8_t v) {
    const auto r = static_cast<std::uint8_t>(a - v);
    storeArithmeticFlags(r, lowNibbleBorrows(a, v), a < v);
    return a = r;
}

// a - v - borrow. The borrow is folded into the operand for the result and the half borrow, but
// the borrow out is taken from the full subtrahend: a - 0xFF - 1 leaves a as it was and still
// borrows, as a multi-byte subtraction needs.
std::uint8_t Cpu::sbb8(std::uint8_t v) {
    const unsigned borrowIn = flags & FLAG_CY ? 1 : 0;
    const auto folded = static_cast<std::uint8_t>(v + borrowIn);
    const auto r = static_cast<std::uint8_t>(a - folded);
    storeArithmeticFlags(r, lowNibbleBorrows(a, folded), a < v + borrowIn);
    return a = r;
}

// This machine's AND sets AC when bit 3 of either operand is 1.
std::uint8_t Cpu::and8(std::uint8_t v) {
    const auto r = static_cast<std::uint8_t>(a & v);
    storeArithmeticFlags(r, ((a | v) & 0x08) != 0, false);
    return a = r;
}

std::uint8_t Cpu::or8(std::uint8_t v) {
    const auto r = static_cast<std::uint8_t>(a | v);
    storeArithmeticFlags(r, false, false);
    return a = r;
}

std::uint8_t Cpu::xor8(std::uint8_t v) {
    const auto r = static_cast<std::uint8_t>(a ^ v);
    storeArithmeticFlags(r, false, false);
    return a = r;
}

// The flags of a - v without storing the difference.
std::uint8_t Cpu::cmp8(std::uint8_t v) {
    const auto r = static_cast<std::uint8_t>(a - v);
    storeArithmeticFlags(r, lowNibbleBorrows(a, v), a < v);
    return r;
}

// After adding two BCD bytes, a nibble above 9 (or one that carried) is 6 short of its decimal
// value, because a nibble counts to 16 and a decimal digit to 10. Example: 0x38 + 0x45 = 0x7D;
// the low nibble D > 9, so add 6: 0x83, the BCD form of 38 + 45. The high nibble is tested after
// the low adjustment, and a carry out of that adjustment counts: 0x99 + 0x61 = 0xFA becomes 0x100
// after the low step and 0x160 after the high one, so a = 0x60 and CY is set (99 + 61 = 160).
std::uint8_t Cpu::daa() {
    unsigned t = a;
    const bool lowAdjust = (t & 0x0F) > 9 || (flags & FLAG_AC);
    if (lowAdjust) t += 0x06;
    setFlag(FLAG_AC, lowAdjust);
    const bool highAdjust = (t >> 4) > 9 || (flags & FLAG_CY);
    if (highAdjust) t += 0x60;
    a = static_cast<std::uint8_t>(t);
    setFlag(FLAG_CY, highAdjust);
    updateSZP(a, SZP_OF_DAA);
    return a;
}

void Cpu::dad(std::uint16_t value) {
    const unsigned sum = hl.get() + value;
    setFlag(FLAG_CY, sum > 0xFFFF);
    hl.set(static_cast<std::uint16_t>(sum));
}

void Cpu::updateSZP(std::uint8_t value, std::uint8_t mask) {
    if (mask & FLAG_Z) setFlag(FLAG_Z, value == 0);
    if (mask & FLAG_S) setFlag(FLAG_S, (value & 0x80) != 0);
    if (mask & FLAG_P) setFlag(FLAG_P, parityEven(value));
}

void Cpu::updateSZP16(std::uint16_t value, std::uint8_t mask) {
    if (mask & FLAG_Z) setFlag(FLAG_Z, value == 0);
    if (mask & FLAG_S) setFlag(FLAG_S, (value & 0x8000) != 0);
    if (mask & FLAG_P) setFlag(FLAG_P, parityEven16(value));
}
