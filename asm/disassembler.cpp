#include "asm/disassembler.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "asm/hex_text.h"
#include "asm/instruction_table.h"
#include "isa/opcode_grid.h"
#include "isa/undocumented.h"

namespace {

// A grid cell is the mnemonic and its register operands ("MOV B,C", "LXI SP", "RST 3"); the
// mnemonic is its first word.
std::string_view mnemonicWord(std::string_view cell) {
    return cell.substr(0, cell.find(' '));
}

std::array<std::uint8_t, 256> buildSizes() {
    std::array<std::uint8_t, 256> sizes{};
    for (unsigned opcode = 0; opcode < 256; ++opcode) {
        const std::string_view cell = opcodeMnemonic(static_cast<std::uint8_t>(opcode));
        const InstructionInfo* info =
            cell.empty() ? nullptr : findInstruction(std::string(mnemonicWord(cell)));
        sizes[opcode] = info ? info->size : 1;
    }
    return sizes;
}

// The cell written as a programmer does: a blank after each comma ("MOV B, C").
std::string spacedOperands(std::string_view cell) {
    std::string text;
    for (const char c : cell) {
        text += c;
        if (c == ',') text += ' ';
    }
    return text;
}

// A byte that is no instruction, or is cut off from its operands.
DisassembledInstruction dataByte(std::uint8_t value, std::uint16_t address) {
    return {address, {value}, "DB " + assemblerHex(value, 2)};
}

} // namespace

std::uint8_t instructionSize(std::uint8_t opcode) {
    static const std::array<std::uint8_t, 256> sizes = buildSizes();
    return sizes[opcode];
}

// The immediate byte or address follows the register operands after a comma ("MVI A, 05H",
// "LXI H, 2000H"), or the mnemonic after a blank ("ADI 05H", "JMP 0010H").
DisassembledInstruction disassemble(std::span<const std::uint8_t> bytes, std::uint16_t address,
                                    bool undocumented) {
    if (bytes.empty()) throw std::invalid_argument("no byte to disassemble");
    const std::uint8_t opcode = bytes[0];
    const UndocumentedInstruction* hidden = undocumented ? undocumentedInstruction(opcode) : nullptr;
    const std::string_view cell = hidden ? hidden->mnemonic : opcodeMnemonic(opcode);
    const std::size_t size = hidden ? hidden->size : instructionSize(opcode);
    if (cell.empty() || bytes.size() < size) return dataByte(opcode, address);

    DisassembledInstruction instruction{address, {bytes.begin(), bytes.begin() + size}, spacedOperands(cell)};
    if (size == 1) return instruction;
    const std::string separator = cell.find(' ') == std::string_view::npos ? " " : ", ";
    const unsigned operand = size == 2 ? bytes[1] : bytes[1] | (bytes[2] << 8);
    instruction.text += separator + assemblerHex(operand, size == 2 ? 2 : 4);
    return instruction;
}

DisassembledInstruction disassemble(const ByteReader& read, std::uint16_t address, bool undocumented) {
    std::array<std::uint8_t, 3> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = read(static_cast<std::uint16_t>(address + i));
    return disassemble(bytes, address, undocumented);
}

std::vector<DisassembledInstruction> disassembleBlock(std::span<const std::uint8_t> bytes,
                                                      std::uint16_t address) {
    std::vector<DisassembledInstruction> instructions;
    for (std::size_t offset = 0; offset < bytes.size();) {
        instructions.push_back(
            disassemble(bytes.subspan(offset), static_cast<std::uint16_t>(address + offset)));
        offset += instructions.back().size();
    }
    return instructions;
}
