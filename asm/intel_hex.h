#pragma once
// Intel HEX, the text form of a memory image that EPROM programmers and 8085 lab kits read: one
// record a line, ":" then hex digit pairs: the byte count, the address (high byte first), the
// record type, the data and a checksum that makes all the record's bytes add up to 0 modulo 256.
// Kestrin reads and writes the two types a 64 KB machine needs: data (00) and end of file (01).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "asm/assembly.h"
#include "asm/program_loader.h"

// A memory image that cannot be read. what() says what is wrong ("bad checksum: ..."),
// failingLine() and lineNumber() the line it is in ("" and 0 when the fault is in no one line, as
// for a missing end record).
class ImageError : public LoadError {
  public:
    using LoadError::LoadError;
};

// The report of an image error: "line 3: bad checksum: ...", or the message alone.
std::string imageErrorReport(const LoadError& error);

inline constexpr std::string_view INTEL_HEX_END_RECORD = ":00000001FF";

// A block of consecutive addresses, with the last value given for each.
struct MemoryRun {
    std::uint16_t address;
    std::vector<std::uint8_t> bytes;
};

// The bytes as the memory they leave behind: its runs in address order.
std::vector<MemoryRun> consecutiveRuns(const std::vector<PlacedByte>& bytes);

// A memory image as a file gives it: its bytes in the order they are loaded, and where the program
// starts.
struct MemoryImage {
    std::vector<PlacedByte> bytes;
    std::uint16_t start = 0;
};

// Every data byte in the order of the file (a byte written twice appears twice), and the start:
// the address of the first data record, which may carry no data (written so for a program whose
// start holds no byte, as one beginning with DS). Throws ImageError for anything that is not a
// complete, correct file; lines after the end record are not read.
MemoryImage readIntelHex(std::string_view text);

// The bytes as Intel HEX: for each run of consecutive addresses, records of up to 16 bytes, then
// the end record. The run holding start comes first (split there when start lies inside it), so a
// reader that starts where the first record loads starts where the program does; when no byte
// lies at start, a data record without data at start comes first instead. The other runs follow
// in address order. A byte given twice is written with its last value.
std::string writeIntelHex(const std::vector<PlacedByte>& bytes, std::uint16_t start);
