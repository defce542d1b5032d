// The memory file: one record per non-zero memory byte, "address,byte", where the address is
// decimal and the byte is written as the character whose code it is (0x41 is "8192,A" at 8192).
//
// A byte whose character is white space would break the record (a line end) or be skipped by the
// reader, so those bytes, and the backslash that introduces them, are written as a backslash and a
// letter:
//     \t 9,  \n 10,  \v 11,  \f 12,  \r 13,  \s 32,  \\ 92.
// A backslash that is not followed by one of these letters is the byte 92 itself, so files
// written before the escapes existed (which hold a lone "\" for 92) read as they always did.
//
// Files are read and written in binary mode so that no line-end translation alters a byte; a
// carriage return ending a line of a file edited elsewhere is dropped when reading.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "log/console_log.h"
#include "sim/memory.h"

namespace {

struct Escape {
    std::uint8_t byte;
    char letter;
};

constexpr Escape ESCAPES[] = {{9, 't'}, {10, 'n'}, {11, 'v'}, {12, 'f'}, {13, 'r'}, {32, 's'}, {92, '\\'}};
constexpr char ESCAPE = '\\';

std::optional<char> escapeLetter(std::uint8_t byte) {
    for (const Escape& escape : ESCAPES)
        if (escape.byte == byte) return escape.letter;
    return std::nullopt;
}

std::optional<std::uint8_t> escapedByte(char letter) {
    for (const Escape& escape : ESCAPES)
        if (escape.letter == letter) return escape.byte;
    return std::nullopt;
}

struct Record {
    std::uint16_t address;
    std::uint8_t byte;
};

class LineReader {
  public:
    explicit LineReader(const std::string& line) : line(line) {}

    void skipBlanks() {
        while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos])))
            ++pos;
    }

    // Decimal digits forming a number from 0 to 65535.
    std::optional<std::uint16_t> address() {
        skipBlanks();
        unsigned value = 0;
        const std::size_t start = pos;
        while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) {
            value = value * 10 + static_cast<unsigned>(line[pos] - '0');
            if (value > 0xFFFF) return std::nullopt;
            ++pos;
        }
        if (pos == start) return std::nullopt;
        return static_cast<std::uint16_t>(value);
    }

    // The next character after any blanks.
    std::optional<char> character() {
        skipBlanks();
        if (pos == line.size()) return std::nullopt;
        return line[pos++];
    }

    // The character right here, blanks included.
    std::optional<char> peek() const {
        if (pos == line.size()) return std::nullopt;
        return line[pos];
    }

  private:
    const std::string& line;
    std::size_t pos = 0;
};

std::optional<Record> parseRecord(const std::string& line) {
    LineReader reader(line);
    const std::optional<std::uint16_t> address = reader.address();
    if (!address || !reader.character()) return std::nullopt;
    const std::optional<char> byteChar = reader.character();
    if (!byteChar) return std::nullopt;
    auto byte = static_cast<std::uint8_t>(*byteChar);
    if (*byteChar == ESCAPE) {
        const std::optional<char> next = reader.peek();
        if (next) byte = escapedByte(*next).value_or(byte);
    }
    // Anything after the byte is ignored.
    return Record{*address, byte};
}

} // namespace

void Memory::loadFromFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::in | std::ios::binary);
    std::error_code ignored;
    if (!in || std::filesystem::is_directory(fileName, ignored))
        throw std::runtime_error("memory.csv not found");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == ';') continue;
        const std::optional<Record> record = parseRecord(line);
        if (!record) {
            std::cerr << "Skipping malformed line: " << line << std::endl;
            continue;
        }
        cells[record->address] = record->byte;
        logDisplay("Memory: ", record->address, record->byte, WORD_BYTE);
    }
}

bool Memory::saveToFile(const std::string& fileName) const {
    std::ofstream out(fileName, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cerr << "Error: Could not open " << fileName << " for writing." << std::endl;
        return false;
    }
    for (std::size_t address = 0; address < SIZE; ++address) {
        const std::uint8_t byte = cells[address];
        if (byte == 0) continue;
        out << std::dec << address << ',';
        if (const std::optional<char> letter = escapeLetter(byte))
            out << ESCAPE << *letter;
        else
            out << static_cast<char>(byte);
        out << '\n';
    }
    out.close();
    // A full disk or a device that refuses the data must not pass for a saved file.
    if (!out) std::cerr << "Error: Could not write " << fileName << "." << std::endl;
    return static_cast<bool>(out);
}
