#include "asm/assembler.h"

#include <stdexcept>

#include "asm/ascii.h"
#include "asm/instruction_table.h"
#include "asm/lexer.h"
#include "asm/parser.h"

SymbolTable symbolTable;

namespace {

std::string symbolValue(const SymbolTable& symbols, const std::string& name) {
    const auto entry = symbols.find(name);
    if (entry == symbols.end()) throw std::runtime_error("Undefined symbol: " + name);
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
std::vector<std::string> operandTexts(const InstructionAST& instruction, const SymbolTable& symbols) {
    std::vector<std::string> texts;
    for (const auto& operand : instruction.operands) {
        if (const auto* reg = dynamic_cast<const Register*>(operand.get()))
            texts.push_back(reg->name);
        else if (const auto* number = dynamic_cast<const NumberLiteral*>(operand.get()))
            texts.push_back(std::to_string(number->value));
        else if (const auto* identifier = dynamic_cast<const Identifier*>(operand.get()))
            texts.push_back(symbolValue(symbols, identifier->name));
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

bool isLabelLine(const std::string& prepared) {
    return !prepared.empty() && prepared.back() == ':' && prepared.find(' ') == std::string::npos;
}

std::uint8_t firstPassSize(const std::string& line) {
    try {
        const auto tokens = Lexer(line).tokenize();
        if (tokens.front().type != TokenType::IDENTIFIER) return 0;
        const InstructionInfo* info = findInstruction(upperCaseAscii(tokens.front().text));
        return info ? info->size : 0;
    } catch (const std::exception&) {
        return 0; // the second pass reports the line
    }
}

std::vector<std::uint8_t> encodeLine(const std::string& line, const SymbolTable& symbols,
                                     std::uint64_t lineNumber) {
    if (line.empty() || line.front() == ';') return {};
    const auto tokens = Lexer(line, Syntax::STANDARD, lineNumber).tokenize();
    const auto nodes = Parser(tokens).parse();
    if (nodes.empty()) return {};
    const auto& instruction = static_cast<const InstructionAST&>(*nodes.front());

    const std::string mnemonic = upperCaseAscii(instruction.mnemonic);
    // Operands first: an undefined symbol is reported even when the mnemonic is unknown.
    const auto operands = operandTexts(instruction, symbols);
    const InstructionInfo* info = findInstruction(mnemonic);
    if (!info) throw std::runtime_error("Unknown instruction: " + mnemonic);
    auto bytes = info->encoder(operands);
    if (bytes.size() != info->size)
        throw std::runtime_error("Size mismatch for " + mnemonic + ": expected " +
                                 std::to_string(info->size) + ", got " + std::to_string(bytes.size()));
    return bytes;
}
