#pragma once
// What the assembler tests share: a program as its source lines, the bytes it makes, and the
// extended syntax's assembly of a program (with the path INCLUDE reads relative to).

#include <cstdint>
#include <string>
#include <vector>

#include "asm/assembly.h"

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// The assembled bytes in the order they were placed.
inline Bytes bytesOf(const Assembly& assembly) {
    Bytes bytes;
    for (const PlacedByte& byte : assembly.bytes)
        bytes.push_back(byte.value);
    return bytes;
}

inline Assembly extended(const Lines& lines, const std::string& path = "") {
    AssemblyOptions options{0, Syntax::EXTENDED};
    options.sourcePath = path;
    return assemble(lines, options);
}
