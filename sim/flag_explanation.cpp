// Every sentence says what the rule saw (operands, result) and lets the flags byte say whether the
// flag ended set or clear: the rules themselves are not computed a second time here.

#include "sim/flag_explanation.h"

#include <cstdio>
#include <string_view>

#include "isa/opcode_grid.h"

namespace {

struct FlagWords {
    std::uint8_t flag;
    const char* name;
    const char* noun;
};

constexpr FlagWords FLAG_WORDS[] = {
    {FLAG_S, "S", "sign"},        {FLAG_Z, "Z", "zero flag"}, {FLAG_AC, "AC", "auxiliary carry"},
    {FLAG_P, "P", "parity flag"}, {FLAG_CY, "CY", "carry"},
};

const FlagWords& wordsOf(std::uint8_t flag) {
    for (const FlagWords& words : FLAG_WORDS)
        if (words.flag == flag) return words;
    return FLAG_WORDS[4];
}

// Upper-case hexadecimal, two digits for a byte, more as the value needs ("0C", "12A", "FFFF").
std::string hex(unsigned value, int digits = 2) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string mnemonicOf(std::uint8_t opcode) {
    const std::string_view mnemonic = opcodeMnemonic(opcode);
    if (mnemonic.empty()) return "the undefined opcode " + hex(opcode);
    return std::string(mnemonic.substr(0, mnemonic.find(' ')));
}

std::string plusCarry(unsigned carryIn) {
    return carryIn ? " + 1" : "";
}

// S, Z and P all describe the result (16 bits after this machine's DCX).
std::string resultReason(const FlagNote& note, std::uint8_t flag, bool isSet) {
    const bool wide = note.rule == FlagRule::DECREMENT16;
    const std::string result = hex(note.result, wide ? 4 : 2);
    switch (flag) {
    case FLAG_S:
        return std::string("bit ") + (wide ? "15" : "7") + " of the result " + result +
               (isSet ? " is 1" : " is 0");
    case FLAG_Z: return "the result " + result + (isSet ? " is zero" : " is not zero");
    default: return result + (isSet ? " has an even number of 1 bits" : " has an odd number of 1 bits");
    }
}

// The 8085 subtracts by adding the complement; its AC is the carry out of bit 3 of that addition,
// so it is set exactly when the low digit did not borrow.
std::string complementCarryReason(bool isSet, const std::string& subtraction) {
    if (isSet)
        return "the low digit did not borrow (" + subtraction +
               "), which the 8085 shows as a carry out of bit 3";
    return "the low digit borrowed (" + subtraction + "), so the 8085 carries nothing out of bit 3";
}

std::string auxCarryReason(const FlagNote& note, bool isSet, CpuRules rules) {
    const bool intel = rules != CpuRules::KESTRIN;
    const std::string carryOut = isSet ? "a carry out of bit 3" : "no carry out of bit 3";
    switch (note.rule) {
    case FlagRule::ADD:
        // This machine adds the carry into the operand before it looks at the low digits.
        if (!intel && note.carryIn)
            return carryOut + " (low digits " + hex(note.a & 0xF, 1) + " + " + hex((note.v + 1) & 0xF, 1) +
                   ", the operand " + hex(note.v) + " plus the carry)";
        return carryOut + " (low digits " + hex(note.a & 0xF, 1) + " + " + hex(note.v & 0xF, 1) +
               plusCarry(note.carryIn) + ")";
    case FlagRule::SUBTRACT: {
        const std::string low = hex(note.a & 0xF, 1) + " - " + hex(note.v & 0xF, 1) + plusCarry(note.carryIn);
        if (intel) return complementCarryReason(isSet, low);
        return isSet ? "a borrow into the low digit (" + low + ")"
                     : "no borrow into the low digit (" + low + ")";
    }
    case FlagRule::AND:
        if (isIntel8085Chip(rules)) return "the 8085 sets it after every AND";
        return isSet ? "bit 3 of " + hex(note.a) + " or of " + hex(note.v) + " is 1"
                     : "bit 3 of " + hex(note.a) + " and of " + hex(note.v) + " is 0";
    case FlagRule::INCREMENT: return carryOut + " (" + hex(note.a) + " + 1 = " + hex(note.result) + ")";
    case FlagRule::DECREMENT: return complementCarryReason(isSet, hex(note.a) + " - 1 = " + hex(note.result));
    // This machine's AC says whether DAA adjusted the low digit; the 8085's is the carry out of
    // bit 3 of that adjustment (adding 6 to a low digit of 0 to 9 carries nothing).
    case FlagRule::DECIMAL_ADJUST:
        if (intel)
            return isSet ? "adding 6 to the low digit of " + hex(note.a) + " carried out of bit 3"
                         : "DAA carried nothing out of bit 3 of " + hex(note.a);
        if (isSet) return "DAA added 6 to the low digit of " + hex(note.a) + " (above 9, or AC was set)";
        return "the low digit of " + hex(note.a) + " needed no adjustment";
    default: return mnemonicOf(note.opcode) + " clears it";
    }
}

std::string carryReason(const FlagNote& note, bool isSet) {
    const std::string mnemonic = mnemonicOf(note.opcode);
    switch (note.rule) {
    case FlagRule::ADD:
        return (isSet ? "a carry out of bit 7 (" : "no carry out of bit 7 (") + hex(note.a) + " + " +
               hex(note.v) + plusCarry(note.carryIn) + " = " + hex(note.a + note.v + note.carryIn) + ")";
    case FlagRule::SUBTRACT:
        return (isSet ? "a borrow: " : "no borrow: ") + hex(note.a) +
               (isSet ? " is less than " : " is not less than ") + hex(note.v) + plusCarry(note.carryIn);
    case FlagRule::DECIMAL_ADJUST:
        if (isSet) return "DAA added 60 to the high digit of " + hex(note.a);
        return "the high digit of " + hex(note.a) + " needed no adjustment";
    case FlagRule::ADD16:
        return std::string(isSet ? "the 16-bit addition carried out of bit 15"
                                 : "the 16-bit addition carried nothing out of bit 15") +
               " (HL is now " + hex(note.result, 4) + ")";
    case FlagRule::ROTATE: {
        const bool right = note.v != 0;
        return mnemonic + " moved bit " + (right ? "0" : "7") + " of " + hex(note.a) +
               (isSet ? ", a 1," : ", a 0,") + " into the carry";
    }
    case FlagRule::SET_CARRY: return "STC sets the carry";
    case FlagRule::COMPLEMENT_CARRY:
        return std::string("CMC complemented the carry, which was ") + (note.carryIn ? "set" : "clear");
    default: return mnemonic + " clears it";
    }
}

} // namespace

std::string explainFlagNote(const FlagNote& note, std::uint8_t flag, bool isSet, CpuRules rules) {
    if (note.rule == FlagRule::NOTHING_YET) return "";
    const FlagWords& words = wordsOf(flag);
    const std::string name = words.name;
    if ((note.changed & flag) == 0)
        return name + " kept: " + mnemonicOf(note.opcode) + " leaves the " + words.noun + " alone";
    const std::string head = name + (isSet ? " set: " : " clear: ");
    if (note.rule == FlagRule::LOAD_FLAGS)
        return head + "POP PSW loaded the flags byte " + hex(note.v) + " from the stack";
    switch (flag) {
    case FLAG_AC: return head + auxCarryReason(note, isSet, rules);
    case FLAG_CY: return head + carryReason(note, isSet);
    default: return head + resultReason(note, flag, isSet);
    }
}
