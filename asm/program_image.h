#pragma once
// Programs that come as machine code instead of source: an Intel HEX file (asm/intel_hex.h) or a
// raw binary loaded at 0000H. An image loads like an assembled program (each byte written and
// narrated, all or nothing) and gets a listing made by the disassembler, so every view of the
// program in memory works alike for both.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "asm/assembly.h"
#include "asm/intel_hex.h"
#include "asm/program_loader.h"
#include "isa/memory_size.h"

enum class ProgramFormat { ASSEMBLY, INTEL_HEX, BINARY };

// The largest raw binary: all of memory from 0000H.
inline constexpr std::size_t MAX_BINARY_IMAGE = MEMORY_SIZE;

// By the file's extension, in any letter case: .hex and .ihx are Intel HEX, .bin a binary,
// anything else assembly source.
ProgramFormat formatByExtension(std::string_view path);

// The window's choice: a .hex, .ihx or .bin extension decides; otherwise the content does. Text
// whose every non-blank line starts with ':' is Intel HEX, content with bytes no text file holds
// (NUL and other control characters) is a binary, anything else assembly source.
ProgramFormat formatByContent(std::string_view path, std::string_view content);

// A raw binary's bytes at 0000H onwards. Throws ImageError for an empty file or one over 64 KB.
std::vector<PlacedByte> readBinaryImage(std::string_view content);

// An image as a program: its bytes in the order they are loaded, one listing line per
// disassembled instruction (address order, each run of consecutive addresses on its own), no
// symbols, and the image's start.
Assembly imageProgram(const MemoryImage& image);

// Reads an Intel HEX or binary file and, only when all of it is good, writes its bytes through
// write with the same narration as an assembled program. A failure writes its report to standard
// error ("Error: cannot load the Intel HEX file prog.hex" and "line 3: bad checksum: ...") and
// throws LoadError carrying the message, the line and its number.
Assembly loadImageFile(const ByteWriter& write, const std::string& path, ProgramFormat format);
