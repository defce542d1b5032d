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

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "io/file_writer.h"
#include "log/console_log.h"
#include "log/excerpt.h"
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
    explicit LineReader(std::string_view line) : line(line) {}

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
    std::string_view line;
    std::size_t pos = 0;
};

std::optional<Record> parseRecord(std::string_view line) {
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

// A file that cannot be opened is reported as not found, under the name it was asked for; the
// reason (a missing file, a folder, a permission) goes with it.
MemoryFileError notFound(const std::string& name, std::error_code cause) {
    return {name + " not found", cause.message()};
}

MemoryFileError unreadable(const std::string& name, std::error_code cause) {
    return {name + " could not be read", cause.message()};
}

void writeRecord(std::ostream& out, std::size_t address, std::uint8_t byte) {
    out << std::dec << address << ',';
    if (const std::optional<char> letter = escapeLetter(byte))
        out << ESCAPE << *letter;
    else
        out << static_cast<char>(byte);
    out << '\n';
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Everything a source gives, read in chunks, but never a byte more than one past the limit: an
// endless source such as /dev/zero ends at the limit instead of filling the machine's memory.
// readChunk(buffer, size) fills the buffer and returns the count; fewer than size means the end,
// and it throws on a read error, so an error is never taken for the end of the file. The buffer
// starts small, as most memory files are, and its room is set exactly (a vector's reserve takes
// what it is asked for), so the text never holds more than the limit and one byte.
template <typename ReadChunk> std::vector<char> readBounded(ReadChunk readChunk, const std::string& name) {
    constexpr std::size_t MOST = Memory::MAX_FILE_SIZE + 1;
    std::vector<char> text;
    std::size_t chunk = 4096;
    for (;;) {
        const std::size_t have = text.size();
        const std::size_t want = std::min(chunk, MOST - have);
        if (have + want > text.capacity())
            text.reserve(std::min(std::max(2 * text.capacity(), have + want), MOST));
        text.resize(have + want);
        const std::size_t got = readChunk(text.data() + have, want);
        text.resize(have + got);
        if (text.size() > Memory::MAX_FILE_SIZE)
            throw MemoryFileError(name + " is larger than " + std::to_string(Memory::MAX_FILE_SIZE >> 20) +
                                      " MB",
                                  std::make_error_code(std::errc::file_too_large).message());
        if (got < want) return text;
        chunk = std::min<std::size_t>(chunk * 2, 1024 * 1024);
    }
}

std::string_view asText(const std::vector<char>& bytes) {
    return {bytes.data(), bytes.size()};
}

} // namespace

void Memory::loadFromFile(const std::string& fileName) {
    std::error_code ignored;
    // The name is UTF-8; a path made from the plain string would read it in Windows' own code page.
    if (std::filesystem::is_directory(utf8Path(fileName), ignored))
        throw notFound(fileName, std::make_error_code(std::errc::is_a_directory));
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
    if (!file) throw notFound(fileName, std::error_code(errno, std::generic_category()));
    loadText(asText(readBounded(
        [&](char* buffer, std::size_t size) {
            const std::size_t got = std::fread(buffer, 1, size, file.get());
            if (got < size && std::ferror(file.get()))
                throw unreadable(fileName, std::error_code(errno, std::generic_category()));
            return got;
        },
        fileName)));
}

void Memory::loadFromStream(std::istream& in, const std::string& name) {
    loadText(asText(readBounded(
        [&](char* buffer, std::size_t size) {
            in.read(buffer, static_cast<std::streamsize>(size));
            // A stream keeps no reason for a failed read; an I/O error is the honest one.
            if (in.bad()) throw unreadable(name, std::make_error_code(std::errc::io_error));
            return static_cast<std::size_t>(in.gcount());
        },
        name)));
}

void Memory::loadText(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;
        const std::optional<Record> record = parseRecord(line);
        if (!record) {
            std::cerr << "Skipping malformed line: " << excerpt(line) << std::endl;
            continue;
        }
        cells[record->address] = record->byte;
        logDisplay("Memory: ", record->address, record->byte, WORD_BYTE);
    }
}

bool Memory::saveToFile(const std::string& fileName) const {
    try {
        writeFileAtomically(fileName, [this](std::ostream& out) { saveToStream(out); });
        return true;
    } catch (const FileWriteError& error) {
        // A full disk or a device that refuses the data must not pass for a saved file.
        if (error.opened())
            std::cerr << "Error: Could not write " << fileName << ".";
        else
            std::cerr << "Error: Could not open " << fileName << " for writing.";
        std::cerr << "\n" << error.cause() << std::endl;
        return false;
    }
}

void Memory::saveToStream(std::ostream& out) const {
    // Most of a 64 KB memory is zero: it is passed over eight bytes at a time.
    constexpr std::size_t WORD = sizeof(std::uint64_t);
    for (std::size_t word = 0; word < SIZE; word += WORD) {
        std::uint64_t eight;
        std::memcpy(&eight, &cells[word], WORD);
        if (eight == 0) continue;
        for (std::size_t address = word; address < word + WORD; ++address)
            if (cells[address] != 0) writeRecord(out, address, cells[address]);
    }
}
