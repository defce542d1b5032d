#include "app/control/instruction_reference.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "asm/instruction_table.h"
#include "isa/opcode_grid.h"
#include "isa/timing.h"
#include "isa/undocumented.h"
#include "sim/rule_probe.h"

namespace {

// One line each, in the words of a student's first course.
const std::map<std::string_view, std::string_view> DESCRIPTIONS = {
    {"MOV", "Copy a register or M (the byte at HL) into another"},
    {"MVI", "Load a register or M with the byte that follows"},
    {"LXI", "Load a register pair or SP with the word that follows"},
    {"LDA", "Load A from the byte at the address"},
    {"STA", "Store A at the address"},
    {"LHLD", "Load L from the address and H from the next one"},
    {"SHLD", "Store L at the address and H at the next one"},
    {"LDAX", "Load A from the byte at the address in BC or DE"},
    {"STAX", "Store A at the address in BC or DE"},
    {"XCHG", "Exchange HL with DE"},
    {"ADD", "Add a register or M to A"},
    {"ADC", "Add a register or M and the carry to A"},
    {"SUB", "Subtract a register or M from A"},
    {"SBB", "Subtract a register or M and the borrow (CY) from A"},
    {"INR", "Add 1 to a register or M"},
    {"DCR", "Subtract 1 from a register or M"},
    {"ADI", "Add the byte that follows to A"},
    {"ACI", "Add the byte that follows and the carry to A"},
    {"SUI", "Subtract the byte that follows from A"},
    {"SBI", "Subtract the byte that follows and the borrow from A"},
    {"INX", "Add 1 to a register pair or SP"},
    {"DCX", "Subtract 1 from a register pair or SP"},
    {"DAD", "Add a register pair or SP to HL"},
    {"DAA", "Adjust A to two BCD digits after an addition"},
    {"ANA", "AND a register or M into A"},
    {"XRA", "Exclusive-OR a register or M into A (XRA A clears A)"},
    {"ORA", "OR a register or M into A"},
    {"CMP", "Compare a register or M with A (A - r, only the flags change)"},
    {"ANI", "AND the byte that follows into A"},
    {"XRI", "Exclusive-OR the byte that follows into A"},
    {"ORI", "OR the byte that follows into A"},
    {"CPI", "Compare the byte that follows with A (only the flags change)"},
    {"RLC", "Rotate A left"},
    {"RRC", "Rotate A right"},
    {"RAL", "Rotate A left"},
    {"RAR", "Rotate A right"},
    {"CMA", "Complement A (every bit inverted)"},
    {"CMC", "Complement the carry"},
    {"STC", "Set the carry"},
    {"JMP", "Jump to the address"},
    {"JNZ", "Jump if not zero (Z clear)"},
    {"JZ", "Jump if zero (Z set)"},
    {"JNC", "Jump if no carry"},
    {"JC", "Jump if carry"},
    {"JPO", "Jump if parity odd (P clear)"},
    {"JPE", "Jump if parity even (P set)"},
    {"JP", "Jump if plus (S clear)"},
    {"JM", "Jump if minus (S set)"},
    {"CALL", "Push the return address and jump to the routine"},
    {"CNZ", "Call if not zero"},
    {"CZ", "Call if zero"},
    {"CNC", "Call if no carry"},
    {"CC", "Call if carry"},
    {"CPO", "Call if parity odd"},
    {"CPE", "Call if parity even"},
    {"CP", "Call if plus"},
    {"CM", "Call if minus"},
    {"RET", "Return: pop the address a CALL pushed into PC"},
    {"RNZ", "Return if not zero"},
    {"RZ", "Return if zero"},
    {"RNC", "Return if no carry"},
    {"RC", "Return if carry"},
    {"RPO", "Return if parity odd"},
    {"RPE", "Return if parity even"},
    {"RP", "Return if plus"},
    {"RM", "Return if minus"},
    {"RST", "Call the restart address 8 x n (RST 7 calls 0038H)"},
    {"PCHL", "Jump to the address in HL"},
    {"PUSH", "Push a register pair or PSW (A and flags) onto the stack"},
    {"POP", "Pop a register pair or PSW from the stack"},
    {"XTHL", "Exchange HL with the word on top of the stack"},
    {"SPHL", "Copy HL into SP"},
    {"IN", "Read A from the input port"},
    {"OUT", "Write A to the output port"},
    {"EI", "Enable interrupts"},
    {"DI", "Disable interrupts"},
    {"HLT", "Halt the processor"},
    {"NOP", "Do nothing"},
    {"RIM", "Read the interrupt masks and serial input into A"},
    {"SIM", "Set the interrupt masks and serial output from A"},
};

std::string_view firstWord(std::string_view cell) {
    return cell.substr(0, cell.find(' '));
}

std::string hex2(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// "40-75, 77-7F": consecutive values as runs.
std::string opcodeRuns(const std::vector<unsigned>& opcodes) {
    std::string text;
    for (std::size_t i = 0; i < opcodes.size();) {
        std::size_t end = i;
        while (end + 1 < opcodes.size() && opcodes[end + 1] == opcodes[end] + 1)
            ++end;
        text += (text.empty() ? "" : ", ") + hex2(opcodes[i]);
        if (end > i) text += (end == i + 1 ? ", " : "-") + hex2(opcodes[end]);
        i = end + 1;
    }
    return text;
}

std::string joinedNumbers(const std::set<unsigned>& values) {
    std::string text;
    for (unsigned value : values)
        text += (text.empty() ? "" : "/") + std::to_string(value);
    return text;
}

// Plain figures; "with M" where the M form costs more; "taken" where a condition that holds
// costs more.
std::string tStatesText(const std::vector<unsigned>& opcodes) {
    std::set<unsigned> plain, withM, taken;
    for (unsigned opcode : opcodes) {
        const InstructionTiming timing = INSTRUCTION_TIMINGS[opcode];
        const std::string_view cell = opcodeMnemonic(static_cast<std::uint8_t>(opcode));
        (timing_detail::usesM(cell) ? withM : plain).insert(timing.tStates);
        if (timing.tStatesTaken != timing.tStates) taken.insert(timing.tStatesTaken);
    }
    std::string text = joinedNumbers(plain.empty() ? withM : plain);
    if (!plain.empty() && !withM.empty() && withM != plain) text += ", with M " + joinedNumbers(withM);
    if (!taken.empty()) text += ", taken " + joinedNumbers(taken);
    return text;
}

// The flags any of the opcodes changes; where only some forms change them, those forms.
std::string flagsText(const std::vector<unsigned>& opcodes, CpuRules rules) {
    std::uint8_t all = 0;
    std::vector<std::string> changing;
    for (unsigned opcode : opcodes) {
        const std::uint8_t changed = flagsChanged(static_cast<std::uint8_t>(opcode), rules);
        all |= changed;
        if (changed) changing.emplace_back(opcodeMnemonic(static_cast<std::uint8_t>(opcode)));
    }
    std::string text = flagNames(all);
    if (!changing.empty() && changing.size() < opcodes.size()) {
        text += " (";
        for (std::size_t i = 0; i < changing.size(); ++i)
            text += (i ? ", " : "") + changing[i];
        text += " only)";
    }
    return text;
}

// The chip's undocumented instructions, after the documented ones, under the rules that run them.
void addUndocumentedRows(std::vector<ReferenceRow>& rows) {
    for (const UndocumentedInstruction& entry : UNDOCUMENTED_INSTRUCTIONS) {
        std::string mnemonic(entry.mnemonic);
        if (!entry.alternative.empty()) mnemonic += " (" + std::string(entry.alternative) + ")";
        std::string tStates = std::to_string(entry.tStates);
        if (entry.tStatesTaken != entry.tStates) tStates += ", taken " + std::to_string(entry.tStatesTaken);
        rows.push_back({mnemonic, hex2(entry.opcode), entry.size, tStates, std::string(entry.flags),
                        "Undocumented: " + std::string(entry.operation)});
    }
}

} // namespace

std::vector<ReferenceRow> instructionReference(CpuRules rules) {
    std::map<std::string, std::vector<unsigned>> opcodesOf;
    std::vector<std::string> order;
    for (unsigned opcode = 0; opcode < 256; ++opcode) {
        const std::string word(firstWord(opcodeMnemonic(static_cast<std::uint8_t>(opcode))));
        if (word.empty()) continue;
        if (!opcodesOf.contains(word)) order.push_back(word);
        opcodesOf[word].push_back(opcode);
    }
    std::vector<ReferenceRow> rows;
    for (const std::string& mnemonic : order) {
        const InstructionInfo* info = findInstruction(mnemonic);
        const std::vector<unsigned>& opcodes = opcodesOf[mnemonic];
        const auto known = DESCRIPTIONS.find(mnemonic);
        std::string description = known == DESCRIPTIONS.end() ? "" : std::string(known->second);
        // The rules decide which rotations take the carry along.
        const auto first = static_cast<std::uint8_t>(opcodes.front());
        if (opcodeGroup(first) == OpcodeGroup::LOGICAL && mnemonic.front() == 'R')
            description += rotatesThroughCarry(first, rules)
                               ? " through the carry (9 bits: CY goes in, the bit that leaves goes to CY)"
                               : " (8 bits: the bit that leaves goes round and into CY)";
        rows.push_back({mnemonic, opcodeRuns(opcodes), info ? info->size : 0, tStatesText(opcodes),
                        flagsText(opcodes, rules), description});
    }
    if (rules == CpuRules::INTEL_UNDOCUMENTED) addUndocumentedRows(rows);
    return rows;
}

std::string mnemonicOfLine(const std::string& line) {
    std::string_view rest = line;
    rest = rest.substr(0, rest.find(';'));
    const std::size_t colon = rest.find(':');
    if (colon != std::string_view::npos) rest.remove_prefix(colon + 1);
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!rest.empty() && blank(rest.front()))
        rest.remove_prefix(1);
    std::string word;
    for (char c : rest) {
        if (blank(c)) break;
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return findInstruction(word) != nullptr ? word : "";
}

namespace {

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

} // namespace

bool referenceRowMatches(const ReferenceRow& row, std::string_view search) {
    return containsIgnoringCase(row.mnemonic, search) || containsIgnoringCase(row.description, search);
}
