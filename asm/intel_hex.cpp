#include "asm/intel_hex.h"

#include <algorithm>
#include <optional>

#include "asm/ascii.h"
#include "asm/hex_text.h"
#include "asm/source_file.h"
#include "isa/memory_size.h"

namespace {

constexpr std::uint8_t DATA_RECORD = 0x00;
constexpr std::uint8_t END_RECORD = 0x01;
constexpr std::size_t BYTES_PER_RECORD = 16;
// Byte count, two address bytes, type, checksum: the hex digits every record has.
constexpr std::size_t FRAME_DIGITS = 10;

struct Record {
    std::uint8_t type;
    std::uint16_t address;
    std::vector<std::uint8_t> data;
};

std::string describeCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > ' ' && byte < 0x7F) return std::string("'") + c + "'";
    return "0x" + upperHex(byte, 2);
}

// The record's bytes from its hex digits (everything after the ':'), its frame checked.
std::vector<std::uint8_t> recordBytes(std::string_view digits, std::size_t lineNumber,
                                      const std::string& line) {
    const auto fail = [&](const std::string& message) { throw ImageError(message, line, lineNumber); };
    for (std::size_t i = 0; i < digits.size(); ++i)
        if (!isAsciiHexDigit(digits[i]))
            fail("bad hex digit " + describeCharacter(digits[i]) + " in column " + std::to_string(i + 2));
    if (digits.size() < FRAME_DIGITS)
        fail("short record: a record has at least " + std::to_string(FRAME_DIGITS) +
             " hex digits after ':' (byte count, address, type, checksum), this one " +
             std::to_string(digits.size()));
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(digitValue(digits[i]) * 16 + digitValue(digits[i + 1])));
    const std::size_t expected = FRAME_DIGITS + 2 * std::size_t{bytes[0]};
    if (digits.size() != expected)
        fail(std::string(digits.size() < expected ? "short" : "long") + " record: its byte count " +
             assemblerHex(bytes[0], 2) + " needs " + std::to_string(expected) +
             " hex digits after ':', the line has " + std::to_string(digits.size()));
    return bytes;
}

Record parseRecord(const std::string& line, std::size_t lineNumber) {
    const auto fail = [&](const std::string& message) { throw ImageError(message, line, lineNumber); };
    if (line.front() != ':')
        fail("not a record: a record starts with ':', this line with " + describeCharacter(line.front()));
    const std::vector<std::uint8_t> bytes = recordBytes(std::string_view(line).substr(1), lineNumber, line);

    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        sum += bytes[i];
    const auto needed = static_cast<std::uint8_t>(-sum);
    if (bytes.back() != needed)
        fail("bad checksum: the record ends in " + assemblerHex(bytes.back(), 2) + ", its bytes need " +
             assemblerHex(needed, 2));

    Record record{bytes[3], static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]),
                  std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end() - 1)};
    if (record.type != DATA_RECORD && record.type != END_RECORD)
        fail("unknown record type " + upperHex(record.type, 2) +
             ": Kestrin reads data records (00) and the end record (01)");
    if (record.type == END_RECORD && !record.data.empty())
        fail("the end record has the byte count " + assemblerHex(bytes[0], 2) +
             "; an end record carries no data");
    if (record.address + record.data.size() > MEMORY_SIZE)
        fail("data past FFFF: " + std::to_string(record.data.size()) + " bytes at " +
             assemblerHex(record.address, 4) + " run past the end of memory");
    return record;
}

// The run holding start, cut at start, goes first. Returns false when no run holds start.
bool putStartFirst(std::vector<MemoryRun>& runs, std::uint16_t start) {
    const auto holding = std::find_if(runs.begin(), runs.end(), [&](const MemoryRun& run) {
        return start >= run.address && std::size_t{start} - run.address < run.bytes.size();
    });
    if (holding == runs.end()) return false;
    MemoryRun fromStart{start, std::vector<std::uint8_t>(holding->bytes.begin() + (start - holding->address),
                                                         holding->bytes.end())};
    holding->bytes.resize(start - holding->address);
    if (holding->bytes.empty()) runs.erase(holding);
    runs.insert(runs.begin(), std::move(fromStart));
    return true;
}

std::string recordText(std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
                       std::size_t count) {
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(count),
                                       static_cast<std::uint8_t>(address >> 8),
                                       static_cast<std::uint8_t>(address & 0xFF), type};
    bytes.insert(bytes.end(), data, data + count);
    unsigned sum = 0;
    std::string text = ":";
    for (const std::uint8_t byte : bytes) {
        text += upperHex(byte, 2);
        sum += byte;
    }
    return text + upperHex(static_cast<std::uint8_t>(-sum), 2) + "\n";
}

} // namespace

std::vector<MemoryRun> consecutiveRuns(const std::vector<PlacedByte>& bytes) {
    std::vector<std::optional<std::uint8_t>> memory(MEMORY_SIZE);
    for (const PlacedByte& byte : bytes)
        memory[byte.address] = byte.value;
    std::vector<MemoryRun> runs;
    for (std::uint32_t address = 0; address < MEMORY_SIZE; ++address) {
        if (!memory[address]) continue;
        if (address == 0 || !memory[address - 1]) runs.push_back({static_cast<std::uint16_t>(address), {}});
        runs.back().bytes.push_back(*memory[address]);
    }
    return runs;
}

std::string imageErrorReport(const LoadError& error) {
    if (error.lineNumber() == 0) return error.what();
    return "line " + std::to_string(error.lineNumber()) + ": " + error.what();
}

// Blank lines and blanks around a record are passed over, and a carriage return before the line
// end is taken as part of it, as files from other systems have them. The lines are looked at in
// place: a file of millions of blank lines costs no more memory than its text.
MemoryImage readIntelHex(std::string_view text) {
    constexpr const char* BLANKS = " \t\r\f\v";
    MemoryImage image;
    bool started = false, ended = false;
    const std::size_t lineCount = forEachLine(text, [&](std::string_view whole, std::size_t number) {
        const auto first = whole.find_first_not_of(BLANKS);
        if (ended || first == std::string_view::npos) return;
        const std::string line(whole.substr(first, whole.find_last_not_of(BLANKS) + 1 - first));
        const Record record = parseRecord(line, number);
        if (record.type == END_RECORD) {
            if (image.bytes.empty())
                throw ImageError("no data: the end record comes before any data record", line, number);
            ended = true;
            return;
        }
        if (!started) image.start = record.address;
        started = true;
        for (std::size_t k = 0; k < record.data.size(); ++k)
            image.bytes.push_back({static_cast<std::uint16_t>(record.address + k), record.data[k]});
    });
    if (ended) return image;
    throw ImageError(lineCount == 0 ? "no end record: the file is empty"
                                    : "no end record: the file ends after line " + std::to_string(lineCount) +
                                          " without the end record " + std::string(INTEL_HEX_END_RECORD));
}

std::string writeIntelHex(const std::vector<PlacedByte>& bytes, std::uint16_t start) {
    std::vector<MemoryRun> runs = consecutiveRuns(bytes);
    std::string text;
    if (!putStartFirst(runs, start) && !bytes.empty()) text = recordText(DATA_RECORD, start, nullptr, 0);
    for (const MemoryRun& run : runs)
        for (std::size_t offset = 0; offset < run.bytes.size(); offset += BYTES_PER_RECORD)
            text +=
                recordText(DATA_RECORD, static_cast<std::uint16_t>(run.address + offset),
                           run.bytes.data() + offset, std::min(BYTES_PER_RECORD, run.bytes.size() - offset));
    return text + recordText(END_RECORD, 0, nullptr, 0);
}
