#include "asm/encoders.h"

#include <stdexcept>

#include "asm/operand_parsing.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Operands = std::vector<std::string>;

[[noreturn]] void refuse(const std::string& message, Refusal kind) {
    if (kind == Refusal::RUNTIME_ERROR) throw std::runtime_error(message);
    throw std::invalid_argument(message);
}

CountRefusal countRefusal(const std::string& mnemonic, const std::optional<CountRefusal>& irregular) {
    return irregular ? *irregular
                     : CountRefusal{mnemonic + " instruction requires exactly one operand.",
                                    Refusal::INVALID_ARGUMENT};
}

std::string exactlyOneOperand(const std::string& mnemonic) {
    return mnemonic + " instruction requires exactly one operand.";
}

Bytes withWord(std::uint8_t opcode, std::uint16_t word) {
    return {opcode, static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
}

std::uint8_t registerOrRefuse(const std::string& name, const std::string& message, Refusal kind) {
    if (const auto code = registerCode(name)) return *code;
    refuse(message, kind);
}

// IN and OUT: one port number 0 to 255; any conversion failure becomes the instruction's own
// message, so the user reads about the port, not about stoi.
template <typename Convert>
Bytes encodePort(const std::string& mnemonic, std::uint8_t opcode, const Operands& operands,
                 Convert convert) {
    if (operands.size() != 1) throw std::invalid_argument(exactlyOneOperand(mnemonic));
    const std::string& operand = operands[0];
    std::int64_t port = 0;
    try {
        port = convert(operand);
    } catch (const std::exception&) {
        throw std::invalid_argument("Invalid port number for " + mnemonic + " instruction: " + operand);
    }
    if (port < 0 || port > 255)
        throw std::invalid_argument("Port number out of range for " + mnemonic + " instruction: " + operand);
    return {opcode, static_cast<std::uint8_t>(port)};
}

} // namespace

Encoder noOperandEncoder(std::string mnemonic, std::uint8_t opcode) {
    return [mnemonic, opcode](const Operands& operands) -> Bytes {
        if (!operands.empty()) throw std::invalid_argument(mnemonic + " instruction takes no operands.");
        return {opcode};
    };
}

Encoder impliedEncoder(std::uint8_t opcode) {
    return [opcode](const Operands&) -> Bytes { return {opcode}; };
}

Encoder registerTableEncoder(std::string mnemonic, std::uint8_t base) {
    return [mnemonic, base](const Operands& operands) -> Bytes {
        if (operands.size() != 1) throw std::runtime_error(mnemonic + " requires one register operand");
        const auto r = registerOrRefuse(operands[0], "Invalid register for " + mnemonic + ": " + operands[0],
                                        Refusal::RUNTIME_ERROR);
        return {static_cast<std::uint8_t>(base + r)};
    };
}

Encoder registerChainEncoder(std::string mnemonic, std::uint8_t base, std::uint8_t multiplier) {
    return [mnemonic, base, multiplier](const Operands& operands) -> Bytes {
        if (operands.size() != 1) throw std::invalid_argument(exactlyOneOperand(mnemonic));
        const auto r =
            registerOrRefuse(operands[0], "Invalid operand for " + mnemonic + " instruction: " + operands[0],
                             Refusal::INVALID_ARGUMENT);
        return {static_cast<std::uint8_t>(base + r * multiplier)};
    };
}

Encoder registerPairEncoder(std::string mnemonic, std::vector<std::string> names,
                            std::vector<std::uint8_t> opcodes) {
    return [mnemonic, names, opcodes](const Operands& operands) -> Bytes {
        if (operands.size() != 1) throw std::invalid_argument(exactlyOneOperand(mnemonic));
        for (std::size_t i = 0; i < names.size(); ++i)
            if (operands[0] == names[i]) return {opcodes[i]};
        throw std::invalid_argument("Invalid register pair for " + mnemonic + " instruction: " + operands[0]);
    };
}

Encoder staxEncoder() {
    return [](const Operands& operands) -> Bytes {
        if (operands.size() != 1) throw std::invalid_argument("STAX instruction takes one operands.");
        if (operands[0] == "B") return {0x02};
        if (operands[0] == "D") return {0x12};
        throw std::invalid_argument("Invalid operand for STAX instruction. Use 'B' or 'D'.");
    };
}

Encoder immediateEncoder(const std::string& mnemonic, std::uint8_t opcode,
                         std::optional<CountRefusal> irregular) {
    return [opcode, count = countRefusal(mnemonic, irregular)](const Operands& operands) -> Bytes {
        if (operands.size() != 1) refuse(count.message, count.kind);
        return {opcode, parseByte(operands[0])};
    };
}

// CPI reads its operand in the automatic base and ignores any further operands.
Encoder cpiEncoder() {
    return [](const Operands& operands) -> Bytes {
        if (operands.empty()) throw std::invalid_argument("CPI requires one operand.");
        return {0xFE, static_cast<std::uint8_t>(parseAutoBase(operands[0]) & 0xFF)};
    };
}

Encoder addressEncoder(const std::string& mnemonic, std::uint8_t opcode,
                       std::optional<CountRefusal> irregular) {
    return [opcode, count = countRefusal(mnemonic, irregular)](const Operands& operands) -> Bytes {
        if (operands.size() != 1) refuse(count.message, count.kind);
        return withWord(opcode, parseWord(operands[0]));
    };
}

// MOV d,s is 01 ddd sss; MOV M,M lands on 76, the HLT opcode, as on the real chip.
Encoder movEncoder() {
    return [](const Operands& operands) -> Bytes {
        if (operands.size() != 2) throw std::runtime_error("Invalid operands for MOV");
        const auto destination =
            registerOrRefuse(operands[0], "Invalid operands for MOV", Refusal::RUNTIME_ERROR);
        const auto source = registerOrRefuse(operands[1], "Invalid operands for MOV", Refusal::RUNTIME_ERROR);
        return {static_cast<std::uint8_t>(0x40 + 8 * destination + source)};
    };
}

Encoder mviEncoder() {
    return [](const Operands& operands) -> Bytes {
        if (operands.size() != 2) throw std::runtime_error("MVI requires 2 operands");
        const auto r =
            registerOrRefuse(operands[0], "Invalid register in MVI: " + operands[0], Refusal::RUNTIME_ERROR);
        return {static_cast<std::uint8_t>(0x06 + 8 * r), parseByte(operands[1])};
    };
}

// The number is converted before the pair is looked at, so a bad number is reported first.
Encoder lxiEncoder() {
    return [](const Operands& operands) -> Bytes {
        if (operands.size() != 2) throw std::invalid_argument("LXI instruction requires two operands.");
        const std::uint16_t word = parseWord(operands[1]);
        static const std::vector<std::pair<std::string, std::uint8_t>> pairs = {
            {"B", 0x01}, {"D", 0x11}, {"H", 0x21}, {"SP", 0x31}};
        for (const auto& [name, opcode] : pairs)
            if (operands[0] == name) return withWord(opcode, word);
        throw std::invalid_argument("Invalid register pair for LXI instruction: " + operands[0]);
    };
}

Encoder inEncoder() {
    return [](const Operands& operands) -> Bytes {
        return encodePort("IN", 0xDB, operands, [](const std::string& text) { return parseAutoBase(text); });
    };
}

// OUT reads its port in the suffix syntax and checks the full value, so 256 and 100H are refused.
Encoder outEncoder() {
    return [](const Operands& operands) -> Bytes {
        return encodePort("OUT", 0xD3, operands, [](const std::string& text) { return parseNumber(text); });
    };
}

// RST n calls address 8n; its opcode is 11 nnn 111.
Encoder rstEncoder() {
    return [](const Operands& operands) -> Bytes {
        if (operands.empty())
            throw std::invalid_argument("RST requires one operand (a restart number from 0 to 7).");
        const std::int32_t n = parseAutoBase(operands[0]);
        if (n < 0 || n > 7) throw std::invalid_argument("RST operand must be between 0 and 7.");
        return {static_cast<std::uint8_t>(0xC7 + 8 * n)};
    };
}
