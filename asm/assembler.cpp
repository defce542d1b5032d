#include "asm/assembler.h"

#include <optional>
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

// An operand as the text an encoder reads: a register name as written, a number or label as its
// decimal value, or nothing for a string (dropped).
std::optional<std::string> operandText(const ASTNode& operand, const SymbolTable& symbols) {
    if (const auto* reg = dynamic_cast<const Register*>(&operand)) return reg->name;
    if (const auto* number = dynamic_cast<const NumberLiteral*>(&operand))
        return std::to_string(number->value);
    if (const auto* identifier = dynamic_cast<const Identifier*>(&operand))
        return symbolValue(symbols, identifier->name);
    if (const auto* address = dynamic_cast<const MemoryAddress*>(&operand))
        return memoryAddressText(*address);
    return std::nullopt;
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
        const Token first = Lexer(line).next();
        if (first.type != TokenType::IDENTIFIER) return 0;
        const InstructionInfo* info = findInstruction(upperCaseAscii(first.text));
        return info ? info->size : 0;
    } catch (const std::exception&) {
        return 0; // the second pass reports the line
    }
}

std::vector<std::uint8_t> encodeLine(const std::string& line, const SymbolTable& symbols,
                                     std::uint64_t lineNumber, NumberRadix radix,
                                     std::vector<std::string>* warnings) {
    if (line.empty() || line.front() == ';') return {};
    Lexer lexer(line, Syntax::STANDARD, lineNumber, radix);
    std::vector<std::string> operands;
    // The bare numbers among the operands, warned about once the instruction shows what they are.
    std::vector<NumberLiteral> numbers;
    // The whole line is parsed before an undefined symbol is reported, as a parse error comes first.
    std::optional<std::string> undefined;
    const auto mnemonicAsWritten = Parser(lexer).parseFirstInstruction([&](NodePtr operand) {
        // An encoder that succeeds took at most KEPT_OPERANDS, so only those can be warned about.
        if (warnings && operands.size() < KEPT_OPERANDS)
            if (const auto* number = dynamic_cast<const NumberLiteral*>(operand.get()))
                numbers.push_back(*number);
        try {
            auto text = operandText(*operand, symbols);
            if (text && operands.size() < KEPT_OPERANDS) operands.push_back(std::move(*text));
        } catch (const std::runtime_error& error) {
            if (!undefined) undefined = error.what();
        }
    });
    if (!mnemonicAsWritten) return {};
    // Operands first: an undefined symbol is reported even when the mnemonic is unknown.
    if (undefined) throw std::runtime_error(*undefined);

    const std::string mnemonic = upperCaseAscii(*mnemonicAsWritten);
    auto bytes = encodeInstruction(mnemonic, operands);
    // IN and OUT take a port; any other three-byte instruction an address or a 16-bit value.
    const NumberUse use = mnemonic == "IN" || mnemonic == "OUT" ? NumberUse::PORT
                          : bytes.size() == 3                   ? NumberUse::ADDRESS
                                                                : NumberUse::OTHER;
    for (const NumberLiteral& number : numbers)
        if (auto warning = numberWarning(number.text, number.value, radix, use))
            warnings->push_back(std::move(*warning));
    return bytes;
}

std::vector<std::uint8_t> encodeInstruction(const std::string& mnemonic,
                                            const std::vector<std::string>& operands, Syntax syntax) {
    const InstructionInfo* info =
        syntax == Syntax::EXTENDED ? findExtendedInstruction(mnemonic) : findInstruction(mnemonic);
    if (!info) throw std::runtime_error("Unknown instruction: " + mnemonic);
    auto bytes = info->encoder(operands);
    if (bytes.size() != info->size)
        throw std::runtime_error("Size mismatch for " + mnemonic + ": expected " +
                                 std::to_string(info->size) + ", got " + std::to_string(bytes.size()));
    return bytes;
}
