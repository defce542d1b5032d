// The disassembler against the opcode grid and the assembler: every instruction the grid names
// assembles to its own opcode and disassembles back to the same text.
#include <gtest/gtest.h>

#include <vector>

#include "asm/assembly.h"
#include "asm/disassembler.h"
#include "isa/opcode_grid.h"
#include "sim/memory.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string hexByte(unsigned value) {
    static const char* digits = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 0xF]};
}

// The opcode followed by the operand bytes 34H and 12H, as many as its instruction takes.
Bytes instructionBytes(std::uint8_t opcode) {
    Bytes bytes = {opcode, 0x34, 0x12};
    bytes.resize(instructionSize(opcode));
    return bytes;
}

TEST(Disassembler, EveryInstructionOfTheGridAssemblesToItsOpcodeAndBack) {
    for (const Syntax syntax : {Syntax::STANDARD, Syntax::EXTENDED}) {
        for (unsigned value = 0; value < 256; ++value) {
            const auto opcode = static_cast<std::uint8_t>(value);
            if (opcodeMnemonic(opcode).empty()) continue;
            const Bytes bytes = instructionBytes(opcode);
            const DisassembledInstruction instruction = disassemble(bytes, 0);
            ASSERT_EQ(instruction.bytes, bytes) << instruction.text;

            const Assembly assembly = assemble({instruction.text}, {0, syntax});
            ASSERT_TRUE(assembly.ok()) << instruction.text << ": " << assembly.error->message;
            ASSERT_EQ(assembly.lines.size(), 1u);
            EXPECT_EQ(assembly.lines[0].bytes, bytes)
                << "opcode " << hexByte(value) << ": " << instruction.text;
            EXPECT_EQ(disassemble(assembly.lines[0].bytes, 0).text, instruction.text);
        }
    }
}

TEST(Disassembler, TheUndefinedValuesOfTheGridAreDataBytes) {
    unsigned undefined = 0;
    for (unsigned value = 0; value < 256; ++value) {
        const auto opcode = static_cast<std::uint8_t>(value);
        if (!opcodeMnemonic(opcode).empty()) continue;
        ++undefined;
        const DisassembledInstruction instruction = disassemble(instructionBytes(opcode), 0x100);
        const std::string digits = hexByte(value);
        EXPECT_EQ(instruction.text, "DB " + std::string(digits[0] > '9' ? "0" : "") + digits + "H");
        EXPECT_EQ(instruction.bytes, Bytes{opcode});
        EXPECT_EQ(instruction.address, 0x100);
    }
    EXPECT_EQ(undefined, 10u);
}

TEST(Disassembler, WritesNumbersTheAssemblerReadsBack) {
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {{0x3E, 0x05}, "MVI A, 05H"},
        {{0x21, 0x00, 0x20}, "LXI H, 2000H"},
        {{0xC3, 0x10, 0x00}, "JMP 0010H"},
        {{0x31, 0x00, 0xC0}, "LXI SP, 0C000H"}, // a leading letter gets a 0
        {{0xFE, 0xFF}, "CPI 0FFH"},
        {{0xDB, 0x10}, "IN 10H"},
        {{0x78}, "MOV A, B"},
        {{0x36, 0xA0}, "MVI M, 0A0H"},
        {{0xF5}, "PUSH PSW"},
        {{0xFF}, "RST 7"},
        {{0x76}, "HLT"},
        {{0x08}, "DB 08H"},
        {{0xCB, 0x00}, "DB 0CBH"},
        {{0x3E}, "DB 3EH"},        // cut off before its operand
        {{0xCD, 0x00}, "DB 0CDH"}, // likewise
    };
    for (const auto& [bytes, text] : cases) {
        const DisassembledInstruction instruction = disassemble(bytes, 0);
        EXPECT_EQ(instruction.text, text);
        EXPECT_EQ(instruction.size(), text.starts_with("DB") ? 1u : bytes.size()) << text;
    }
}

TEST(Disassembler, ReadsMemoryOnPastFFFFAsTheProcessorFetches) {
    Memory memory;
    memory[0xFFFF] = 0xC3;
    memory[0x0000] = 0x00;
    memory[0x0001] = 0x20;
    const DisassembledInstruction jump =
        disassemble([&memory](std::uint16_t address) { return memory[address]; }, 0xFFFF);
    EXPECT_EQ(jump.text, "JMP 2000H");
    EXPECT_EQ(jump.bytes, (Bytes{0xC3, 0x00, 0x20}));
    EXPECT_EQ(jump.address, 0xFFFF);
}

TEST(Disassembler, ABlockIsReadInstructionAfterInstruction) {
    const Bytes program = {0x3E, 0x05, 0x06, 0x07, 0x80, 0x32, 0x00, 0x20, 0x76, 0x10, 0x21};
    std::vector<std::pair<std::uint16_t, std::string>> listed;
    for (const DisassembledInstruction& instruction : disassembleBlock(program, 0x0100))
        listed.emplace_back(instruction.address, instruction.text);
    const std::vector<std::pair<std::uint16_t, std::string>> expected = {
        {0x100, "MVI A, 05H"}, {0x102, "MVI B, 07H"}, {0x104, "ADD B"},  {0x105, "STA 2000H"},
        {0x108, "HLT"},        {0x109, "DB 10H"},     {0x10A, "DB 21H"},
    };
    EXPECT_EQ(listed, expected);
}

} // namespace
