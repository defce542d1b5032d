#pragma once
// The 8085 addresses memory with 16 bits: 65,536 bytes, 0000H to FFFFH. The machine's memory,
// the largest program the assembler places and the largest image a loader takes all have this size.

#include <cstddef>

inline constexpr std::size_t MEMORY_SIZE = 0x10000;
