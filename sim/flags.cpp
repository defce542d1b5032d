// The flag rules: the arithmetic and logic unit of the engine.

#include <bit>

#include "sim/cpu.h"

bool parityEven16(std::uint16_t value) {
    return std::popcount(value) % 2 == 0;
}

bool halfCarry(std::uint8_t x, std::uint8_t y) {
    return (x & 0x0F) + (y & 0x0F) > 15;
}

void Cpu::setFlag(std::uint8_t flag, bool on) {
    flags = on ? (flags | flag) : (flags & ~flag);
}

// S, Z and P from the result, AC and CY as computed; the unused bits keep their value (this
// machine's rules) or read as the data sheet fixes them (the Intel rules).
void Cpu::storeArithmeticFlags(std::uint8_t result, bool auxCarry, bool carryOut) {
    std::uint8_t f = layout->signZeroParity[result];
    if (auxCarry) f |= layout->ac;
    if (carryOut) f |= layout->cy;
    flags = (flags & layout->kept) | layout->alwaysOne | f;
}

// ADD and ADC are one adder with a carry input. The data sheet's half carry is the carry out of
// bit 3 of that same sum. This machine folds the incoming carry into the operand in 8 bits first,
// so an operand of 0xFF with the carry set counts as 0 for the half carry; the carry out is taken
// from the full sum under both rules.
std::uint8_t Cpu::addWithCarry(std::uint8_t v, unsigned carryIn) {
    const unsigned sum = a + v + carryIn;
    const bool auxCarry = intel() ? (a & 0x0F) + (v & 0x0F) + carryIn > 0x0F
                                  : halfCarry(a, static_cast<std::uint8_t>(v + carryIn));
    noteFlags(FlagRule::ADD, ALL_FLAGS, a, v, carryIn, static_cast<std::uint8_t>(sum));
    storeArithmeticFlags(static_cast<std::uint8_t>(sum), auxCarry, sum > 0xFF);
    return a = static_cast<std::uint8_t>(sum);
}

// The flags of a - v - borrowIn, the difference returned and not stored. CY is the borrow out of
// bit 7. The 8085 subtracts by adding the two's complement, and its AC is the carry out of bit 3
// of that addition, which is set when the low nibble does NOT borrow (SUB A sets AC). This
// machine's AC is the borrow itself: set when the low nibble of a is below that of v.
std::uint8_t Cpu::compareWithBorrow(std::uint8_t v, unsigned borrowIn) {
    const auto r = static_cast<std::uint8_t>(a - v - borrowIn);
    const bool auxCarry =
        intel() ? (a & 0x0F) + (~v & 0x0F) + (1 - borrowIn) > 0x0F : (a & 0x0F) < (v & 0x0F);
    noteFlags(FlagRule::SUBTRACT, ALL_FLAGS, a, v, borrowIn, r);
    storeArithmeticFlags(r, auxCarry, unsigned{a} < unsigned{v} + borrowIn);
    return r;
}

std::uint8_t Cpu::add8(std::uint8_t v) {
    return addWithCarry(v, 0);
}

std::uint8_t Cpu::adc8(std::uint8_t v) {
    return addWithCarry(v, carry() ? 1 : 0);
}

std::uint8_t Cpu::cmp8(std::uint8_t v) {
    return compareWithBorrow(v, 0);
}

// SUB is CMP that keeps the difference.
std::uint8_t Cpu::sub8(std::uint8_t v) {
    return a = cmp8(v);
}

// a - v - borrow. This machine folds the borrow into the operand in 8 bits and subtracts that
// byte, so with v = 0xFF and a borrow in the operand wraps to 0: a stays as it was and CY ends
// clear. The 8085 subtracts the full 9-bit amount: a - 0xFF - 1 always borrows.
std::uint8_t Cpu::sbb8(std::uint8_t v) {
    const unsigned borrowIn = carry() ? 1 : 0;
    if (intel()) return a = compareWithBorrow(v, borrowIn);
    return sub8(static_cast<std::uint8_t>(v + borrowIn));
}

// AND: this machine sets AC when bit 3 of either operand is 1, as the 8080 does; the 8085 data
// sheet sets AC after every AND. CY is cleared under all rules.
std::uint8_t Cpu::and8(std::uint8_t v) {
    const auto r = static_cast<std::uint8_t>(a & v);
    noteFlags(FlagRule::AND, ALL_FLAGS, a, v, 0, r);
    storeArithmeticFlags(r, isIntel8085Chip(ruleSet) || ((a | v) & 0x08) != 0, false);
    return a = r;
}

std::uint8_t Cpu::or8(std::uint8_t v) {
    const auto r = static_cast<std::uint8_t>(a | v);
    noteFlags(FlagRule::OR_XOR, ALL_FLAGS, a, v, 0, r);
    storeArithmeticFlags(r, false, false);
    return a = r;
}

std::uint8_t Cpu::xor8(std::uint8_t v) {
    const auto r = static_cast<std::uint8_t>(a ^ v);
    noteFlags(FlagRule::OR_XOR, ALL_FLAGS, a, v, 0, r);
    storeArithmeticFlags(r, false, false);
    return a = r;
}

// INR and DCR. This machine's INR changes no flag and its DCR sets S, Z and P only. The data
// sheet's set S, Z, P and AC and keep CY; AC is the carry out of bit 3 of the ALU's addition, of 1
// for INR (the low nibble wraps to 0) and of 0xFF for DCR (set unless the low nibble was 0).
std::uint8_t Cpu::stepByOne(std::uint8_t value, bool decrement) {
    const auto r = static_cast<std::uint8_t>(decrement ? value - 1 : value + 1);
    const FlagRule rule = decrement ? FlagRule::DECREMENT : FlagRule::INCREMENT;
    if (intel()) {
        noteFlags(rule, FLAGS_SZP | FLAG_AC, value, 1, 0, r);
        const bool auxCarry = decrement ? (r & 0x0F) != 0x0F : (r & 0x0F) == 0;
        flags = static_cast<std::uint8_t>((flags & layout->cy) | layout->alwaysOne |
                                          layout->signZeroParity[r] | (auxCarry ? layout->ac : 0));
    } else if (decrement) {
        noteFlags(rule, FLAGS_SZP, value, 1, 0, r);
        updateSZP(r, SZP_OF_DECREMENT);
    }
    return r;
}

// After adding two BCD bytes, a nibble above 9 (or one that carried) is 6 short of its decimal
// value, because a nibble counts to 16 and a decimal digit to 10. Example: 0x38 + 0x45 = 0x7D;
// the low nibble D > 9, so add 6: 0x83, the BCD form of 38 + 45.
//
// This machine tests the high nibble after the low adjustment, on the 8-bit value, and drops a
// carry out of the low step: 0xFA becomes 0x00, the high nibble 0 needs no adjustment, and CY
// ends clear. Only the high step decides CY.
//
// The 8085 decides both adjustments from the accumulator before either is made, counting the
// carry that the low adjustment will push into the high nibble (a high nibble of 9 with a low
// nibble above 9 becomes 10): 0xFA becomes 0x60 with CY set. AC is the carry out of bit 3 of the
// low adjustment, and CY, once set, stays set.
std::uint8_t Cpu::daa() {
    const std::uint8_t before = a;
    const bool auxBefore = (flags & layout->ac) != 0;
    const bool carryBefore = carry();
    if (intel()) {
        const unsigned low = a & 0x0F;
        const unsigned high = a >> 4;
        const bool lowAdjust = low > 9 || (flags & layout->ac);
        const bool highAdjust = high > 9 || carry() || (high >= 9 && low > 9);
        const unsigned correction = (lowAdjust ? 0x06 : 0) | (highAdjust ? 0x60 : 0);
        const bool auxCarry = low + (correction & 0x0F) > 0x0F;
        noteFlags(FlagRule::DECIMAL_ADJUST, ALL_FLAGS, before, auxBefore, carryBefore,
                  static_cast<std::uint8_t>(a + correction));
        storeArithmeticFlags(static_cast<std::uint8_t>(a + correction), auxCarry, highAdjust);
        return a = static_cast<std::uint8_t>(a + correction);
    }
    unsigned t = a;
    const bool lowAdjust = (t & 0x0F) > 9 || (flags & FLAG_AC);
    if (lowAdjust) t = (t + 0x06) & 0xFF;
    setFlag(FLAG_AC, lowAdjust);
    const bool highAdjust = (t >> 4) > 9 || (flags & FLAG_CY);
    if (highAdjust) t += 0x60;
    a = static_cast<std::uint8_t>(t);
    setFlag(FLAG_CY, highAdjust);
    updateSZP(a, SZP_OF_DAA);
    noteFlags(FlagRule::DECIMAL_ADJUST, ALL_FLAGS, before, auxBefore, carryBefore, a);
    return a;
}

void Cpu::dad(std::uint16_t value) {
    const unsigned sum = hl.get() + value;
    noteFlags(FlagRule::ADD16, FLAG_CY, 0, 0, 0, static_cast<std::uint16_t>(sum));
    setFlag(layout->cy, sum > 0xFFFF);
    hl.set(static_cast<std::uint16_t>(sum));
}

// mask selects by the names of this machine's layout; the bits set are those of the rules in use.
void Cpu::updateSZP(std::uint8_t value, std::uint8_t mask) {
    if (mask & FLAG_Z) setFlag(layout->z, value == 0);
    if (mask & FLAG_S) setFlag(layout->s, (value & 0x80) != 0);
    if (mask & FLAG_P) setFlag(layout->p, parityEven(value));
}

void Cpu::updateSZP16(std::uint16_t value, std::uint8_t mask) {
    noteFlags(FlagRule::DECREMENT16, mask & FLAGS_SZP, 0, 0, 0, value);
    if (mask & FLAG_Z) setFlag(layout->z, value == 0);
    if (mask & FLAG_S) setFlag(layout->s, (value & 0x8000) != 0);
    if (mask & FLAG_P) setFlag(layout->p, parityEven16(value));
}
