#pragma once
// The disassembler: machine code back to the assembler's own syntax, read off the opcode grid
// (isa/opcode_grid.h) for the instruction and off the instruction table for its length, so
// no instruction is written down a second time. What it writes, the standard assembler reads back
// to the same bytes: "MVI A, 05H", "LXI H, 2000H", "JMP 0010H", "MOV A, M", "RST 7".

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The byte at an address of the memory being read, without side effects.
using ByteReader = std::function<std::uint8_t(std::uint16_t address)>;

struct DisassembledInstruction {
    std::uint16_t address = 0;
    // Opcode first, then the operand bytes as they stand in memory (a word low byte first). An
    // undefined opcode, or an instruction cut off by the end of the bytes given, is one byte.
    std::vector<std::uint8_t> bytes;
    // The instruction, or "DB 08H" for a byte that is no instruction.
    std::string text;

    std::size_t size() const { return bytes.size(); }
};

// The length of the instruction an opcode starts: 1, 2 or 3; 1 for the ten undefined values.
std::uint8_t instructionSize(std::uint8_t opcode);

// The instruction at the start of bytes, which lie at address. When bytes holds fewer than the
// instruction needs, its first byte alone is shown as "DB ..". bytes must not be empty.
// undocumented: the ten undefined opcodes read as the 8085's undocumented instructions ("DSUB",
// "LDHI 05H", "JNK 2000H"), as the rules "Intel 8085, undocumented instructions" run them.
DisassembledInstruction disassemble(std::span<const std::uint8_t> bytes, std::uint16_t address,
                                    bool undocumented = false);

// The instruction at address, its bytes taken from read: the operand bytes go on past FFFF at
// 0000, as the processor fetches them.
DisassembledInstruction disassemble(const ByteReader& read, std::uint16_t address, bool undocumented = false);

// A run of machine code that lies at address, instruction after instruction to its end.
std::vector<DisassembledInstruction> disassembleBlock(std::span<const std::uint8_t> bytes,
                                                      std::uint16_t address);
