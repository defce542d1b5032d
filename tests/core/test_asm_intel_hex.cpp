// Intel HEX and binary images: reading, the errors of broken files with their lines, writing, the
// way back, and the listing an image gets from the disassembler.
#include <gtest/gtest.h>

#include <vector>

#include "asm/intel_hex.h"
#include "asm/listing.h"
#include "asm/program_image.h"
#include "sim/kestrin.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

std::vector<std::pair<unsigned, unsigned>> pairsOf(const std::vector<PlacedByte>& bytes) {
    std::vector<std::pair<unsigned, unsigned>> pairs;
    for (const PlacedByte& byte : bytes)
        pairs.emplace_back(byte.address, byte.value);
    return pairs;
}

std::string imageErrorOf(std::string_view text) {
    try {
        readIntelHex(text);
    } catch (const ImageError& error) {
        return imageErrorReport(error);
    }
    return "(read without an error)";
}

TEST(IntelHex, ReadsDataRecordsInFileOrderUpToTheEndRecord) {
    const std::string text = ":022010001011AD\r\n"
                             "\n"
                             "  :030000003E057644  \r\n"
                             ":00000001FF\r\n"
                             "whatever follows the end record is not read\n";
    const std::vector<std::pair<unsigned, unsigned>> expected = {
        {0x2010, 0x10}, {0x2011, 0x11}, {0x0000, 0x3E}, {0x0001, 0x05}, {0x0002, 0x76}};
    EXPECT_EQ(pairsOf(readIntelHex(text).bytes), expected);
    EXPECT_EQ(pairsOf(readIntelHex(":02fffe00aabb9c\n:00000001ff").bytes).size(),
              2u); // lower case, no last line end
}

TEST(IntelHex, ABrokenFileIsRefusedWithItsLineAndWhatIsWrong) {
    const std::string end = ":00000001FF\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {":030000003E057645\n" + end, "line 1: bad checksum: the record ends in 45H, its bytes need 44H"},
        {":030000003E0576\n" + end,
         "line 1: short record: its byte count 03H needs 16 hex digits after ':', the line has 14"},
        {":0300000\n" + end,
         "line 1: short record: a record has at least 10 hex digits after ':' (byte count, address, type, "
         "checksum), this one 7"},
        {":030000003E05764400\n" + end,
         "line 1: long record: its byte count 03H needs 16 hex digits after ':', the line has 18"},
        {":022010001011AD\n:03000G003E057644\n" + end, "line 2: bad hex digit 'G' in column 7"},
        {":03000000 3E057644\n" + end, "line 1: bad hex digit 0x20 in column 10"},
        {":020000020000FC\n" + end,
         "line 1: unknown record type 02: Kestrin reads data records (00) and the end record (01)"},
        {":030000003E057644\n",
         "no end record: the file ends after line 1 without the end record :00000001FF"},
        {"", "no end record: the file is empty"},
        {":02FFFF00AABB9B\n" + end, "line 1: data past FFFF: 2 bytes at 0FFFFH run past the end of memory"},
        {"MVI A, 5\n", "line 1: not a record: a record starts with ':', this line with 'M'"},
        {end, "line 1: no data: the end record comes before any data record"},
        {":030000003E057644\n:0100000100FE\n",
         "line 2: the end record has the byte count 01H; an end record carries no data"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(imageErrorOf(text), message) << text;
}

// Any one character of a good file changed: the file reads, or is refused with an ImageError.
TEST(IntelHex, EveryDamagedFileIsReadOrRefusedCleanly) {
    const std::string good = ":10200000000102030405060708090A0B0C0D0E0F58\n:02FFFE00AABB9C\n:00000001FF\n";
    std::size_t refused = 0;
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (const char replacement : std::string(":0F1\n \x00\xFFg", 9)) {
            std::string damaged = good;
            damaged[at] = replacement;
            try {
                readIntelHex(damaged);
            } catch (const ImageError&) {
                ++refused;
            }
        }
        const bool whole = at + 1 == good.size(); // all but the last line end
        if (!whole) {
            EXPECT_THROW(readIntelHex(good.substr(0, at)), ImageError) << "cut after " << at;
        }
    }
    EXPECT_GT(refused, good.size() * 8);
}

TEST(IntelHex, TheErrorKeepsTheLineForTheWindow) {
    try {
        readIntelHex(":022010001011AD\n:030000003E057645\n:00000001FF\n");
        FAIL() << "no error";
    } catch (const ImageError& error) {
        EXPECT_EQ(error.lineNumber(), 2u);
        EXPECT_EQ(error.failingLine(), ":030000003E057645");
        EXPECT_EQ(std::string(error.what()), "bad checksum: the record ends in 45H, its bytes need 44H");
    }
}

TEST(IntelHex, WritesSixteenBytesARecordAndOneRunOfRecordsPerBlock) {
    std::vector<PlacedByte> bytes;
    for (unsigned i = 0; i < 18; ++i)
        bytes.push_back({static_cast<std::uint16_t>(0x2000 + i), static_cast<std::uint8_t>(i)});
    bytes.push_back({0x0000, 0x01});
    bytes.push_back({0x0001, 0x02});
    bytes.push_back({0x0002, 0x03});
    // The block holding the start comes first; the others in address order.
    EXPECT_EQ(writeIntelHex(bytes, 0x2000), ":10200000000102030405060708090A0B0C0D0E0F58\n"
                                            ":022010001011AD\n"
                                            ":03000000010203F7\n"
                                            ":00000001FF\n");
    // A start that holds no byte is said by a record without data.
    EXPECT_EQ(writeIntelHex(bytes, 0x1000), ":00100000F0\n"
                                            ":03000000010203F7\n"
                                            ":10200000000102030405060708090A0B0C0D0E0F58\n"
                                            ":022010001011AD\n"
                                            ":00000001FF\n");
}

TEST(IntelHex, AStartInsideABlockCutsTheBlockThere) {
    const std::vector<PlacedByte> bytes = {{0, 1}, {1, 2}, {2, 3}, {3, 0x3E}, {4, 0x05}, {5, 0x76}};
    const std::string text = writeIntelHex(bytes, 3);
    EXPECT_EQ(text, ":030003003E057641\n:03000000010203F7\n:00000001FF\n");
    EXPECT_EQ(readIntelHex(text).start, 3);
}

// A program that begins with DS holds no byte where it starts: a record without data says where.
TEST(IntelHex, AStartThatHoldsNoByteIsAnEmptyFirstRecord) {
    const std::vector<PlacedByte> bytes = {{2, 0x3E}, {3, 0x05}, {4, 0x76}};
    const std::string text = writeIntelHex(bytes, 0);
    EXPECT_EQ(text, ":0000000000\n:030002003E057642\n:00000001FF\n");
    const MemoryImage image = readIntelHex(text);
    EXPECT_EQ(image.start, 0);
    EXPECT_EQ(pairsOf(image.bytes), pairsOf(bytes));
    EXPECT_EQ(writeIntelHex({}, 0), ":00000001FF\n");
}

TEST(IntelHex, WhatIsWrittenReadsBackToTheSameMemory) {
    std::vector<PlacedByte> bytes;
    for (unsigned i = 0; i < 100; ++i)
        bytes.push_back({static_cast<std::uint16_t>(0x0100 + i), static_cast<std::uint8_t>(i * 7)});
    for (unsigned address = 0xFFF0; address <= 0xFFFF; ++address)
        bytes.push_back({static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(address)});
    EXPECT_EQ(pairsOf(readIntelHex(writeIntelHex(bytes, 0x0100)).bytes), pairsOf(bytes));
}

TEST(ProgramImage, TheFormatByExtensionAndByContent) {
    EXPECT_EQ(formatByExtension("lab/prog.hex"), ProgramFormat::INTEL_HEX);
    EXPECT_EQ(formatByExtension("PROG.IHX"), ProgramFormat::INTEL_HEX);
    EXPECT_EQ(formatByExtension("rom.Bin"), ProgramFormat::BINARY);
    EXPECT_EQ(formatByExtension("prog.asm"), ProgramFormat::ASSEMBLY);
    EXPECT_EQ(formatByExtension("dir.hex/prog"), ProgramFormat::ASSEMBLY);

    EXPECT_EQ(formatByContent("a.bin", ":00000001FF\n"), ProgramFormat::BINARY); // the extension decides
    EXPECT_EQ(formatByContent("download", "\n:030000003E057644\r\n:00000001FF\r\n"),
              ProgramFormat::INTEL_HEX);
    EXPECT_EQ(formatByContent("rom", std::string("\x3E\x05\x76\x00", 4)), ProgramFormat::BINARY);
    EXPECT_EQ(formatByContent("prog.txt", "START:\n\tMVI A, 5 ; :x\n"), ProgramFormat::ASSEMBLY);
    EXPECT_EQ(formatByContent("prog", ""), ProgramFormat::ASSEMBLY);
}

TEST(ProgramImage, ABinaryLoadsAtZeroAndHoldsAtMost64K) {
    EXPECT_EQ(pairsOf(readBinaryImage(std::string("\x3E\x05", 2))),
              (std::vector<std::pair<unsigned, unsigned>>{{0, 0x3E}, {1, 0x05}}));
    EXPECT_EQ(readBinaryImage(std::string(MAX_BINARY_IMAGE, '\x76')).back().address, 0xFFFF);
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"", "the file is empty"},
        {std::string(MAX_BINARY_IMAGE + 1, '\0'),
         "the file holds 65537 bytes; a binary image is loaded at 0000H and holds at most 65536 (64 KB)"},
    };
    for (const auto& [content, message] : refused) {
        try {
            readBinaryImage(content);
            ADD_FAILURE() << message;
        } catch (const ImageError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

TEST(ProgramImage, AnImageIsListedByTheDisassemblerAndStartsAtItsFirstByte) {
    const Assembly program = imageProgram(readIntelHex(":022010001011AD\n:030000003E057644\n:00000001FF\n"));
    EXPECT_EQ(program.startAddress, 0x2010);
    EXPECT_TRUE(program.ok());
    EXPECT_EQ(listingText(program), "0000  3E 05      MVI A, 05H\n"
                                    "0002  76         HLT\n"
                                    "2010  10         DB 10H\n"
                                    "2011  11         DB 11H\n"
                                    "Total size: 5 bytes\n");
}

// A broken image loads nothing: memory, the program in memory and its listing stay as they were.
TEST(ProgramImage, AFailedLoadChangesNothing) {
    TempFolder temp("kestrin_image_load");
    temp.write("good.hex", ":030000003E057644\n:00000001FF\n");
    temp.write("bad.hex", ":0120000011CE\n:0100000076FF\n:00000001FF\n");
    StreamCapture capture;
    kestrin machine;
    machine.loadProgramImage((temp / "good.hex").string(), ProgramFormat::INTEL_HEX);
    EXPECT_EQ(machine.memory()[0], 0x3E);
    try {
        machine.loadProgramImage((temp / "bad.hex").string(), ProgramFormat::INTEL_HEX);
        ADD_FAILURE() << "a bad checksum loaded";
    } catch (const LoadError& error) {
        EXPECT_EQ(std::string(error.what()), "bad checksum: the record ends in 0FFH, its bytes need 89H");
        EXPECT_EQ(error.lineNumber(), 2u);
        EXPECT_EQ(error.failingLine(), ":0100000076FF");
    }
    EXPECT_EQ(machine.memory()[0x2000], 0x00) << "the good first record was not loaded either";
    EXPECT_EQ(machine.memory()[0], 0x3E);
    EXPECT_EQ(machine.loadedProgram().lines.size(), 2u);
    EXPECT_EQ(machine.loadedProgram().lines[0].source, "MVI A, 05H");
}

} // namespace
