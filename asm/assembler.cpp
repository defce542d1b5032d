#include "asm/assembler.h"

#include <stdexcept>

#include "asm/ascii.h"
#include "asm/instruction_table.h"
#include "asm/lexer.h"
#include "asm/parser.h"
#include "log/console_log.h"
#include "sim/kestrin.h"

std::unordered_map<std::string, std::uint16_t> symbolTable;

namespace {

bool isLabelLine(const std::string& line) {
    return !line.empty() && line.back() == ':';
}

std::string symbolValue(const std::string& name) {
    const auto entry = symbolTable.find(name);
    if (entry == symbolTable.end()) throw std::runtime_error("Undefined symbol: " + name);
    return std::to_string(entry->second);
}

// The text a bracketed operand hands to the encoder, e.g. [5], [SP], [A+B*4]. No encoder accepts
// it; it reaches the user in the encoder's refusal.
std::string memoryAddressText(const MemoryAddress& address) {
    std::string text = "[";
    if (const auto* number = dynamic_cast<const NumberLiteral*>(address.displacement.get()))
        text += std::to_string(number->value);
    if (const auto* base = dynamic_cast<const Register*>(address.base.get())) text += base->name;
    if (address.index) {
        text += "+";
        if (const auto* index = dynamic_cast<const Register*>(address.index.get())) text += index->name;
        if (address.scale != 1) text += "*" + std::to_string(address.scale);
    }
    return text + "]";
}

// Every operand as the text an encoder reads: register names as written, numbers and labels as
// decimal values. A string operand is dropped.
std::vector<std::string> operandTexts(const InstructionAST& instruction) {
    std::vector<std::string> texts;
    for (const auto& operand : instruction.operands) {
        if (const auto* reg = dynamic_cast<const Register*>(operand.get()))
            texts.push_back(reg->name);
        else if (const auto* number = dynamic_cast<const NumberLiteral*>(operand.get()))
            texts.push_back(std::to_string(number->value));
        else if (const auto* identifier = dynamic_cast<const Identifier*>(operand.get()))
            texts.push_back(symbolValue(identifier->name));
        else if (const auto* address = dynamic_cast<const MemoryAddress*>(operand.get()))
            texts.push_back(memoryAddressText(*address));
    }
    return texts;
}

} // namespace

void trim(std::string& line) {
    constexpr const char* blanks = " \t\r\n";
    const auto first = line.find_first_not_of(blanks);
    if (first == std::string::npos) {
        line.clear();
        return;
    }
    line.erase(line.find_last_not_of(blanks) + 1);
    line.erase(0, first);
}

void prepareLine(std::string& line) {
    if (const auto semicolon = line.find(';'); semicolon != std::string::npos) line.erase(semicolon);
    trim(line);
}

void firstPass(std::vector<std::string>& lines, std::uint16_t start) {
    std::uint16_t counter = start;
    for (std::string& line : lines) {
        prepareLine(line);
        if (line.empty()) continue;
        if (isLabelLine(line)) {
            symbolTable[line.substr(0, line.size() - 1)] = counter;
            continue;
        }
        const auto tokens = Lexer(line).tokenize();
        if (tokens.front().type != TokenType::IDENTIFIER) continue;
        if (const InstructionInfo* info = findInstruction(upperCaseAscii(tokens.front().text)))
            counter = static_cast<std::uint16_t>(counter + info->size);
    }
}

std::vector<std::uint8_t> assembleLine(kestrin& simulator, const std::string& line, std::uint16_t& address) {
    if (line.empty() || line.front() == ';') return {};
    const auto tokens = Lexer(line).tokenize();
    const auto nodes = Parser(tokens).parse();
    if (nodes.empty()) return {};
    const auto& instruction = static_cast<const InstructionAST&>(*nodes.front());

    const std::string mnemonic = upperCaseAscii(instruction.mnemonic);
    // Operands first: an undefined symbol is reported even when the mnemonic is unknown.
    const auto operands = operandTexts(instruction);
    const InstructionInfo* info = findInstruction(mnemonic);
    if (!info) throw std::runtime_error("Unknown instruction: " + mnemonic);
    auto bytes = info->encoder(operands);
    if (bytes.size() != info->size)
        throw std::runtime_error("Size mismatch for " + mnemonic + ": expected " +
                                 std::to_string(info->size) + ", got " + std::to_string(bytes.size()));

    for (const std::uint8_t byte : bytes) {
        simulator.memory().write(address, byte);
        logDisplay("Loaded at: ", address, byte, WORD_BYTE);
        address = static_cast<std::uint16_t>(address + 1);
    }
    return bytes;
}
