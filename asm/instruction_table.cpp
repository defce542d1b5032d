#include "asm/instruction_table.h"

#include "asm/encoders.h"

namespace {

// The count refusal shared by the jumps, the conditional calls and the memory-address instructions.
std::string oneOperand(const std::string& mnemonic) {
    return mnemonic + " instruction requires exactly one operand.";
}

struct Row {
    const char* mnemonic;
    std::uint8_t size;
    Encoder encoder;
};

InstructionTable buildTable() {
    const std::vector<std::string> pairsWithSp = {"B", "D", "H", "SP"};
    const std::vector<std::string> pairsWithPsw = {"B", "D", "H", "PSW"};
    const std::vector<Row> rows = {
        // Data transfer
        {"MOV", 1, movEncoder()},
        {"MVI", 2, mviEncoder()},
        {"LXI", 3, lxiEncoder()},
        {"LDA", 3, addressEncoder(0x3A, oneOperand("LDA"), false)},
        {"STA", 3, addressEncoder(0x32, oneOperand("STA"), false)},
        {"LHLD", 3, addressEncoder(0x2A, oneOperand("LHLD"), false)},
        {"SHLD", 3, addressEncoder(0x22, oneOperand("SHLD"), false)},
        {"LDAX", 1, registerPairEncoder("LDAX", {"B", "D"}, {0x0A, 0x1A})},
        {"STAX", 1, staxEncoder()},
        {"XCHG", 1, noOperandEncoder("XCHG", 0xEB)},
        // Arithmetic
        {"ADD", 1, registerTableEncoder("ADD", 0x80)},
        {"ADC", 1, registerTableEncoder("ADC", 0x88)},
        {"SUB", 1, registerChainEncoder("SUB", 0x90, 1)},
        {"SBB", 1, registerChainEncoder("SBB", 0x98, 1)},
        {"INR", 1, registerChainEncoder("INR", 0x04, 8)},
        {"DCR", 1, registerChainEncoder("DCR", 0x05, 8)},
        {"ADI", 2, immediateEncoder(0xC6, "ADI requires one immediate operand", true)},
        {"ACI", 2, immediateEncoder(0xCE, "ACI requires one operand", true)},
        {"SUI", 2, immediateEncoder(0xD6, "SUI instruction requires exactly one operand.", false)},
        {"SBI", 2, immediateEncoder(0xDE, "SBI instruction requires exactly one operand.", false)},
        {"INX", 1, registerPairEncoder("INX", pairsWithSp, {0x03, 0x13, 0x23, 0x33})},
        {"DCX", 1, registerPairEncoder("DCX", pairsWithSp, {0x0B, 0x1B, 0x2B, 0x3B})},
        {"DAD", 1, registerPairEncoder("DAD", pairsWithSp, {0x09, 0x19, 0x29, 0x39})},
        {"DAA", 1, impliedEncoder(0x27)},
        // Logical, compare, rotate
        {"ANA", 1, registerTableEncoder("ANA", 0xA0)},
        {"XRA", 1, registerChainEncoder("XRA", 0xA8, 1)},
        {"ORA", 1, registerChainEncoder("ORA", 0xB0, 1)},
        {"CMP", 1, registerChainEncoder("CMP", 0xB8, 1)},
        {"ANI", 2, immediateEncoder(0xE6, "ANI requires one immediate operand", true)},
        {"XRI", 2, immediateEncoder(0xEE, "XRI instruction requires exactly one operand.", false)},
        {"ORI", 2, immediateEncoder(0xF6, "ORI instruction requires exactly one operand.", false)},
        {"CPI", 2, cpiEncoder()},
        {"RLC", 1, impliedEncoder(0x07)},
        {"RRC", 1, impliedEncoder(0x0F)},
        {"RAL", 1, impliedEncoder(0x17)},
        {"RAR", 1, impliedEncoder(0x1F)},
        {"CMA", 1, impliedEncoder(0x2F)},
        {"CMC", 1, impliedEncoder(0x3F)},
        {"STC", 1, noOperandEncoder("STC", 0x37)},
        // Branch: jumps, calls, returns, restarts
        {"JMP", 3, addressEncoder(0xC3, oneOperand("JMP"), false)},
        {"JNZ", 3, addressEncoder(0xC2, oneOperand("JNZ"), false)},
        {"JZ", 3, addressEncoder(0xCA, oneOperand("JZ"), false)},
        {"JNC", 3, addressEncoder(0xD2, oneOperand("JNC"), false)},
        {"JC", 3, addressEncoder(0xDA, oneOperand("JC"), false)},
        {"JPO", 3, addressEncoder(0xE2, oneOperand("JPO"), false)},
        {"JPE", 3, addressEncoder(0xEA, oneOperand("JPE"), false)},
        {"JP", 3, addressEncoder(0xF2, oneOperand("JP"), false)},
        {"JM", 3, addressEncoder(0xFA, oneOperand("JM"), false)},
        {"CALL", 3, addressEncoder(0xCD, "CALL requires one 16-bit address operand", true)},
        {"CNZ", 3, addressEncoder(0xC4, oneOperand("CNZ"), false)},
        {"CZ", 3, addressEncoder(0xCC, oneOperand("CZ"), false)},
        {"CNC", 3, addressEncoder(0xD4, oneOperand("CNC"), false)},
        {"CC", 3, addressEncoder(0xDC, oneOperand("CC"), false)},
        {"CPO", 3, addressEncoder(0xE4, oneOperand("CPO"), false)},
        {"CPE", 3, addressEncoder(0xEC, oneOperand("CPE"), false)},
        {"CP", 3, addressEncoder(0xF4, oneOperand("CP"), false)},
        {"CM", 3, addressEncoder(0xFC, oneOperand("CM"), false)},
        {"RET", 1, impliedEncoder(0xC9)},
        {"RNZ", 1, impliedEncoder(0xC0)},
        {"RZ", 1, impliedEncoder(0xC8)},
        {"RNC", 1, impliedEncoder(0xD0)},
        {"RC", 1, impliedEncoder(0xD8)},
        {"RPO", 1, impliedEncoder(0xE0)},
        {"RPE", 1, impliedEncoder(0xE8)},
        {"RP", 1, impliedEncoder(0xF0)},
        {"RM", 1, impliedEncoder(0xF8)},
        {"RST", 1, rstEncoder()},
        {"PCHL", 1, noOperandEncoder("PCHL", 0xE9)},
        // Stack, I/O, machine control
        {"PUSH", 1, registerPairEncoder("PUSH", pairsWithPsw, {0xC5, 0xD5, 0xE5, 0xF5})},
        {"POP", 1, registerPairEncoder("POP", pairsWithPsw, {0xC1, 0xD1, 0xE1, 0xF1})},
        {"XTHL", 1, noOperandEncoder("XTHL", 0xE3)},
        {"SPHL", 1, noOperandEncoder("SPHL", 0xF9)},
        {"IN", 2, inEncoder()},
        {"OUT", 2, outEncoder()},
        {"EI", 1, noOperandEncoder("EI", 0xFB)},
        {"DI", 1, noOperandEncoder("DI", 0xF3)},
        {"HLT", 1, noOperandEncoder("HLT", 0x76)},
        {"NOP", 1, noOperandEncoder("NOP", 0x00)},
        {"RIM", 1, impliedEncoder(0x20)},
        {"SIM", 1, noOperandEncoder("SIM", 0x30)},
    };
    InstructionTable table;
    for (const Row& row : rows)
        table.emplace(row.mnemonic, InstructionInfo{row.mnemonic, row.encoder, row.size});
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
