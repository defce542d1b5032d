// The Intel 8085's undocumented instructions and its V and K flags (isa/undocumented.h), under the
// rules CpuRules::INTEL_UNDOCUMENTED only.

#include "sim/undocumented.h"

#include "isa/opcode_grid.h"
#include "isa/undocumented.h"
#include "log/console_log.h"
#include "sim/cpu.h"
#include "sim/engine.h"

namespace {

bool sign(unsigned value, unsigned bit) {
    return ((value >> bit) & 1) != 0;
}

// V of an 8-bit addition x + y + carryIn: the carry into bit 7 differs from the carry out of it.
// The ALU subtracts by adding the complement with the borrow inverted: x - y - b is
// x + ~y + (1 - b).
bool overflow8(unsigned x, unsigned y, unsigned carryIn) {
    const bool intoBit7 = (x & 0x7F) + (y & 0x7F) + carryIn > 0x7F;
    const bool outOfBit7 = x + y + carryIn > 0xFF;
    return intoBit7 != outOfBit7;
}

} // namespace

Cpu::OverflowInputs Cpu::overflowInputs(std::uint8_t opcode) {
    OverflowInputs inputs{a, 0, carry(), 0};
    if (opcode >= 0x80 && opcode <= 0xBF) inputs.v = reg(opcode & 7); // the plain cell for M: no narration
    if ((opcode & 0xC7) == 0xC6) inputs.v = ram[static_cast<std::uint16_t>(pc + 1)];
    if ((opcode & 0xC6) == 0x04) inputs.a = reg((opcode >> 3) & 7); // INR, DCR
    if ((opcode & 0xC7) == 0x03) {                                  // INX, DCX
        const unsigned code = (opcode >> 4) & 3;
        inputs.word = code == 3 ? sp.get() : pair(code).get();
    }
    return inputs;
}

// V and K after the documented instructions that set them: the 8-bit additions and subtractions
// (CMP among them) and INR and DCR set both; INX and DCX set K when the count wraps. The logical
// group and every other instruction leave them as they were.
void Cpu::setOverflowFlags(std::uint8_t opcode, const OverflowInputs& before) {
    const bool inx = (opcode & 0xCF) == 0x03, dcx = (opcode & 0xCF) == 0x0B;
    if (inx || dcx) {
        setFlag(UNDOCUMENTED_FLAG_K, inx ? before.word == 0xFFFF : before.word == 0x0000);
        return;
    }
    const unsigned alu = (opcode >> 3) & 7; // 0 ADD 1 ADC 2 SUB 3 SBB 4 ANA 5 XRA 6 ORA 7 CMP
    bool subtract = false;
    unsigned x = before.a, y = before.v, carryIn = 0;
    if ((opcode >= 0x80 && opcode <= 0xBF) || (opcode & 0xC7) == 0xC6) {
        if (alu >= 4 && alu <= 6) return;
        subtract = alu >= 2;
        carryIn = (alu == 1 || alu == 3) && before.carry ? 1 : 0;
    } else if ((opcode & 0xC6) == 0x04) {
        subtract = (opcode & 1) != 0;
        y = 1;
    } else {
        return;
    }
    const unsigned r = (subtract ? x - y - carryIn : x + y + carryIn) & 0xFF;
    const bool v = subtract ? overflow8(x, ~y & 0xFF, 1 - carryIn) : overflow8(x, y, carryIn);
    setFlag(UNDOCUMENTED_FLAG_V, v);
    setFlag(UNDOCUMENTED_FLAG_K, v != sign(r, 7));
}

void Cpu::executeUndocumented(std::uint8_t opcode) {
    const UndocumentedInstruction& instruction = *undocumentedInstruction(opcode);
    chargeTStates(instruction.tStates);
    switch (opcode) {
    case 0x08: { // DSUB: HL = HL - BC, the flags as a 16-bit subtraction sets them
        const unsigned x = hl.get(), y = bc.get(), r = (x - y) & 0xFFFF;
        // As for 8 bits, one step wider: the carry into bit 15 against the one out of it.
        const bool v = ((x & 0x7FFF) + (~y & 0x7FFF) + 1 > 0x7FFF) != (x + (~y & 0xFFFF) + 1 > 0xFFFF);
        const bool halfCarry = (x & 0xFFF) + (~y & 0xFFF) + 1 > 0xFFF;
        const auto high = static_cast<std::uint8_t>(r >> 8);
        flags = static_cast<std::uint8_t>(
            (flags & ~(layout->flagBits() | UNDOCUMENTED_FLAG_V | UNDOCUMENTED_FLAG_K)) |
            (layout->signZeroParity[high] & ~layout->z) | (r == 0 ? layout->z : 0) |
            (halfCarry ? layout->ac : 0) | (x < y ? layout->cy : 0) | (v ? UNDOCUMENTED_FLAG_V : 0) |
            (v != sign(r, 15) ? UNDOCUMENTED_FLAG_K : 0));
        hl.set(static_cast<std::uint16_t>(r));
        ++pc;
        if (console::narrating())
            logDisplay("DSUB executed. [HL] <- [HL] - [BC]", hl.get(), bc.get(), WORD_WORD);
        return;
    }
    case 0x10: { // ARHL: arithmetic shift right of HL; bit 15 stays, bit 0 goes to CY
        const unsigned value = hl.get();
        setFlag(layout->cy, (value & 1) != 0);
        hl.set(static_cast<std::uint16_t>((value >> 1) | (value & 0x8000)));
        ++pc;
        if (console::narrating()) logDisplay("ARHL executed. [HL] >> 1", hl.get(), 0, WORD_WORD);
        return;
    }
    case 0x18: { // RDEL: DE rotated left through CY; V when the sign changed
        const unsigned value = de.get();
        const unsigned rotated = ((value << 1) | (carry() ? 1u : 0u)) & 0xFFFF;
        setFlag(layout->cy, (value & 0x8000) != 0);
        setFlag(UNDOCUMENTED_FLAG_V, sign(value, 15) != sign(value, 14));
        de.set(static_cast<std::uint16_t>(rotated));
        ++pc;
        if (console::narrating()) logDisplay("RDEL executed. [DE] << 1", de.get(), 0, WORD_WORD);
        return;
    }
    case 0x28:   // LDHI byte: DE = HL + byte
    case 0x38: { // LDSI byte: DE = SP + byte
        const std::uint16_t base = opcode == 0x28 ? hl.get() : sp.get();
        de.set(static_cast<std::uint16_t>(base + fetchByte<Path::CHECKED>()));
        if (console::narrating())
            logDisplay(opcode == 0x28 ? "LDHI executed. [DE] <- [HL] + byte"
                                      : "LDSI executed. [DE] <- [SP] + byte",
                       de.get(), base, WORD_WORD);
        return;
    }
    case 0xCB: // RSTV: a restart to 0040H when V is set
        ++pc;
        if (flags & UNDOCUMENTED_FLAG_V) {
            chargeTStates(instruction.tStatesTaken - instruction.tStates);
            pushWord<Path::CHECKED>(pc);
            pc = RSTV_ADDRESS;
        }
        if (console::narrating())
            logAccess((flags & UNDOCUMENTED_FLAG_V) ? "RSTV executed. Restart at 0040H."
                                                    : "RSTV executed. V clear.",
                      pc, 0, MEMORY);
        return;
    case 0xD9: // SHLX: HL stored at the address in DE, low byte first
        ram.write(de.get(), l);
        ram.write(static_cast<std::uint16_t>(de.get() + 1), h);
        ++pc;
        if (console::narrating()) logDisplay("SHLX executed. [[DE]] <- [HL]", de.get(), hl.get(), WORD_WORD);
        return;
    case 0xED: // LHLX: HL loaded from the address in DE, low byte first
        l = ram.read(de.get());
        h = ram.read(static_cast<std::uint16_t>(de.get() + 1));
        ++pc;
        if (console::narrating()) logDisplay("LHLX executed. [HL] <- [[DE]]", hl.get(), de.get(), WORD_WORD);
        return;
    case 0xDD:   // JNK addr
    case 0xFD: { // JK addr
        const std::uint16_t target = fetchAddress<Path::CHECKED>();
        const bool k = (flags & UNDOCUMENTED_FLAG_K) != 0;
        const bool taken = opcode == 0xFD ? k : !k;
        if (taken) {
            chargeTStates(instruction.tStatesTaken - instruction.tStates);
            pc = target;
        }
        if (console::narrating())
            logAccess(std::string(opcode == 0xFD ? "JK" : "JNK") +
                          (taken ? " executed. Jump taken." : " executed. Jump not taken."),
                      pc, 0, MEMORY);
        return;
    }
    default: return;
    }
}

namespace {

std::string mnemonicOf(std::uint8_t opcode) {
    if (const UndocumentedInstruction* hidden = undocumentedInstruction(opcode))
        return std::string(hidden->mnemonic);
    return std::string(opcodeMnemonic(opcode));
}

bool setsBothFlags(std::uint8_t opcode) {
    const unsigned alu = (opcode >> 3) & 7;
    const bool aluGroup = (opcode >= 0x80 && opcode <= 0xBF) || (opcode & 0xC7) == 0xC6;
    return (aluGroup && (alu < 4 || alu == 7)) || (opcode & 0xC6) == 0x04 || opcode == 0x08;
}

} // namespace

std::string explainUndocumentedFlag(std::uint8_t opcode, bool isV, bool isSet) {
    const std::string name = isV ? "V" : "K";
    const std::string state = name + (isSet ? " set: " : " clear: ");
    const std::string mnemonic = mnemonicOf(opcode);
    const bool inx = (opcode & 0xCF) == 0x03, dcx = (opcode & 0xCF) == 0x0B;
    if (!isV && (inx || dcx))
        return state + mnemonic + (isSet ? " wrapped round " : " did not wrap round ") +
               (inx ? "from FFFF to 0000" : "from 0000 to FFFF");
    if (isV && opcode == 0x18)
        return state + "RDEL " + (isSet ? "changed" : "kept") +
               " the sign bit of DE (bits 15 and 14 differed)";
    if (!setsBothFlags(opcode)) return name + " kept: " + mnemonic + " leaves it alone";
    if (isV)
        return state + mnemonic +
               (isSet
                    ? " overflowed: the signed result does not fit (the carry into the sign bit differs from "
                      "the carry out of it)"
                    : "'s signed result fits");
    return state + "K is V exclusive-or S after " + mnemonic + ": the true signed result is " +
           (isSet ? "negative (for a compare: A is less than the operand)" : "zero or positive");
}
