#include "asm/instruction_table.h"

#include <functional>
#include <optional>

#include "asm/encoders.h"
#include "isa/undocumented.h"

namespace {

// A family of encoders, waiting for the mnemonic of its row: the usual messages name it.
using Family = std::function<Encoder(const std::string& mnemonic)>;

Family noOperand(std::uint8_t opcode) {
    return [=](const std::string& mnemonic) { return noOperandEncoder(mnemonic, opcode); };
}
Family implied(std::uint8_t opcode) {
    return [=](const std::string&) { return impliedEncoder(opcode); };
}
Family registerTable(std::uint8_t base) {
    return [=](const std::string& mnemonic) { return registerTableEncoder(mnemonic, base); };
}
Family registerChain(std::uint8_t base, std::uint8_t multiplier) {
    return [=](const std::string& mnemonic) { return registerChainEncoder(mnemonic, base, multiplier); };
}
Family registerPair(std::vector<std::string> names, std::vector<std::uint8_t> opcodes) {
    return [=](const std::string& mnemonic) { return registerPairEncoder(mnemonic, names, opcodes); };
}
// The irregular count messages are given in full where a row differs from the usual.
Family immediate(std::uint8_t opcode, std::optional<CountRefusal> irregular = {}) {
    return [=](const std::string& mnemonic) { return immediateEncoder(mnemonic, opcode, irregular); };
}
Family address(std::uint8_t opcode, std::optional<CountRefusal> irregular = {}) {
    return [=](const std::string& mnemonic) { return addressEncoder(mnemonic, opcode, irregular); };
}
// An encoder of its own (MOV, MVI, LXI, ...).
Family only(Encoder encoder) {
    return [=](const std::string&) { return encoder; };
}

struct Row {
    const char* mnemonic;
    std::uint8_t size;
    Family family;
};

InstructionTable buildTable() {
    const std::vector<std::string> pairsWithSp = {"B", "D", "H", "SP"};
    const std::vector<std::string> pairsWithPsw = {"B", "D", "H", "PSW"};
    const std::vector<Row> rows = {
        // Data transfer
        {"MOV", 1, only(movEncoder())},
        {"MVI", 2, only(mviEncoder())},
        {"LXI", 3, only(lxiEncoder())},
        {"LDA", 3, address(0x3A)},
        {"STA", 3, address(0x32)},
        {"LHLD", 3, address(0x2A)},
        {"SHLD", 3, address(0x22)},
        {"LDAX", 1, registerPair({"B", "D"}, {0x0A, 0x1A})},
        {"STAX", 1, only(staxEncoder())},
        {"XCHG", 1, noOperand(0xEB)},
        // Arithmetic
        {"ADD", 1, registerTable(0x80)},
        {"ADC", 1, registerTable(0x88)},
        {"SUB", 1, registerChain(0x90, 1)},
        {"SBB", 1, registerChain(0x98, 1)},
        {"INR", 1, registerChain(0x04, 8)},
        {"DCR", 1, registerChain(0x05, 8)},
        {"ADI", 2,
         immediate(0xC6, CountRefusal{"ADI requires one immediate operand", Refusal::RUNTIME_ERROR})},
        {"ACI", 2, immediate(0xCE, CountRefusal{"ACI requires one operand", Refusal::RUNTIME_ERROR})},
        {"SUI", 2, immediate(0xD6)},
        {"SBI", 2, immediate(0xDE)},
        {"INX", 1, registerPair(pairsWithSp, {0x03, 0x13, 0x23, 0x33})},
        {"DCX", 1, registerPair(pairsWithSp, {0x0B, 0x1B, 0x2B, 0x3B})},
        {"DAD", 1, registerPair(pairsWithSp, {0x09, 0x19, 0x29, 0x39})},
        {"DAA", 1, implied(0x27)},
        // Logical, compare, rotate
        {"ANA", 1, registerTable(0xA0)},
        {"XRA", 1, registerChain(0xA8, 1)},
        {"ORA", 1, registerChain(0xB0, 1)},
        {"CMP", 1, registerChain(0xB8, 1)},
        {"ANI", 2,
         immediate(0xE6, CountRefusal{"ANI requires one immediate operand", Refusal::RUNTIME_ERROR})},
        {"XRI", 2, immediate(0xEE)},
        {"ORI", 2, immediate(0xF6)},
        {"CPI", 2, only(cpiEncoder())},
        {"RLC", 1, implied(0x07)},
        {"RRC", 1, implied(0x0F)},
        {"RAL", 1, implied(0x17)},
        {"RAR", 1, implied(0x1F)},
        {"CMA", 1, implied(0x2F)},
        {"CMC", 1, implied(0x3F)},
        {"STC", 1, noOperand(0x37)},
        // Branch: jumps, calls, returns, restarts
        {"JMP", 3, address(0xC3)},
        {"JNZ", 3, address(0xC2)},
        {"JZ", 3, address(0xCA)},
        {"JNC", 3, address(0xD2)},
        {"JC", 3, address(0xDA)},
        {"JPO", 3, address(0xE2)},
        {"JPE", 3, address(0xEA)},
        {"JP", 3, address(0xF2)},
        {"JM", 3, address(0xFA)},
        {"CALL", 3,
         address(0xCD, CountRefusal{"CALL requires one 16-bit address operand", Refusal::RUNTIME_ERROR})},
        {"CNZ", 3, address(0xC4)},
        {"CZ", 3, address(0xCC)},
        {"CNC", 3, address(0xD4)},
        {"CC", 3, address(0xDC)},
        {"CPO", 3, address(0xE4)},
        {"CPE", 3, address(0xEC)},
        {"CP", 3, address(0xF4)},
        {"CM", 3, address(0xFC)},
        {"RET", 1, implied(0xC9)},
        {"RNZ", 1, implied(0xC0)},
        {"RZ", 1, implied(0xC8)},
        {"RNC", 1, implied(0xD0)},
        {"RC", 1, implied(0xD8)},
        {"RPO", 1, implied(0xE0)},
        {"RPE", 1, implied(0xE8)},
        {"RP", 1, implied(0xF0)},
        {"RM", 1, implied(0xF8)},
        {"RST", 1, only(rstEncoder())},
        {"PCHL", 1, noOperand(0xE9)},
        // Stack, I/O, machine control
        {"PUSH", 1, registerPair(pairsWithPsw, {0xC5, 0xD5, 0xE5, 0xF5})},
        {"POP", 1, registerPair(pairsWithPsw, {0xC1, 0xD1, 0xE1, 0xF1})},
        {"XTHL", 1, noOperand(0xE3)},
        {"SPHL", 1, noOperand(0xF9)},
        {"IN", 2, only(inEncoder())},
        {"OUT", 2, only(outEncoder())},
        {"EI", 1, noOperand(0xFB)},
        {"DI", 1, noOperand(0xF3)},
        {"HLT", 1, noOperand(0x76)},
        {"NOP", 1, noOperand(0x00)},
        {"RIM", 1, implied(0x20)},
        {"SIM", 1, noOperand(0x30)},
    };
    InstructionTable table;
    for (const Row& row : rows)
        table.emplace(row.mnemonic, InstructionInfo{row.mnemonic, row.family(row.mnemonic), row.size});
    return table;
}

InstructionTable buildUndocumentedTable() {
    InstructionTable table;
    for (const UndocumentedInstruction& entry : UNDOCUMENTED_INSTRUCTIONS) {
        const Family family = entry.size == 1   ? noOperand(entry.opcode)
                              : entry.size == 2 ? immediate(entry.opcode)
                                                : address(entry.opcode);
        for (const std::string_view name : {entry.mnemonic, entry.alternative})
            if (!name.empty())
                table.emplace(std::string(name),
                              InstructionInfo{std::string(name), family(std::string(name)), entry.size});
    }
    return table;
}

} // namespace

const InstructionTable& instructionTable() {
    static const InstructionTable table = buildTable();
    return table;
}

const InstructionInfo* findInstruction(const std::string& mnemonic) {
    const auto& table = instructionTable();
    const auto entry = table.find(mnemonic);
    return entry == table.end() ? nullptr : &entry->second;
}

const InstructionInfo* findExtendedInstruction(const std::string& mnemonic) {
    if (const InstructionInfo* documented = findInstruction(mnemonic)) return documented;
    static const InstructionTable undocumented = buildUndocumentedTable();
    const auto entry = undocumented.find(mnemonic);
    return entry == undocumented.end() ? nullptr : &entry->second;
}
