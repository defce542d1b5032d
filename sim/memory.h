#pragma once
// The 8085's 64 KB main memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/device.h"
#include "log/console_log.h"

#include "isa/memory_size.h"

// A memory file that could not be read. what() is the report ("prog.csv not found"); cause() is the
// system's reason, for a line of its own ("No such file or directory", "File too large").
class MemoryFileError : public std::runtime_error {
  public:
    MemoryFileError(const std::string& report, std::string cause)
        : std::runtime_error(report), reason(std::move(cause)) {}
    const std::string& cause() const { return reason; }

  private:
    std::string reason;
};

class Memory {
  public:
    static constexpr std::size_t SIZE = MEMORY_SIZE;

    // Narrated access: every read and write the simulated machine makes is shown on standard
    // output ("Reading Memory[addr]: byte" and "Memory{addr} = byte", in hexadecimal). An
    // address a device is mapped at reaches the device instead of the cell (and a write to it is
    // not recorded: Step Back cannot take back what a chip did).
    std::uint8_t read(std::uint16_t address) {
        const std::uint8_t value = mapped.empty() ? cells[address] : readMapped(address);
        if (console::narrating()) narrateRead(address, value);
        return value;
    }
    void write(std::uint16_t address, std::uint8_t value) {
        if (!mapped.empty() && writeMapped(address, value)) return;
        writeCell(address, value);
        if (console::narrating()) narrateWrite(address, value);
    }
    // A write to a plain cell, recorded but not narrated: the engine's path for a quiet machine
    // without memory-mapped devices.
    void writeCell(std::uint16_t address, std::uint8_t value) {
        if (recorded < MAX_RECORDED) records[recorded++] = {address, cells[address]};
        cells[address] = value;
    }
    // A device answers the count addresses from first (the board wires it; sim/device_board.h).
    void mapDevice(std::uint16_t first, std::uint32_t count, Device& device) {
        mapped.push_back({first, count, &device, RomWrites::REFUSED});
    }
    // What a write into ROM does: REFUSED is narrated as refused ("Memory{0100} = 3e refused: ROM"),
    // IGNORED leaves no trace, as on a board whose ROM sees no write strobe. Either way the cell
    // keeps its byte.
    enum class RomWrites : std::uint8_t { REFUSED, IGNORED };
    // The count addresses from first are ROM: reads as ever, writes as the policy says. The plain
    // access below still reaches the cells (the board loads its monitor that way).
    void mapRom(std::uint16_t first, std::uint32_t count, RomWrites writes) {
        mapped.push_back({first, count, nullptr, writes});
    }
    // No ROM and no device any more: plain memory, as without a board.
    void unmapAll() { mapped.clear(); }
    // The device's ranges are plain memory again (or what was mapped there before it).
    void unmapDevice(const Device& device) {
        std::erase_if(mapped, [&device](const MappedRange& range) { return range.device == &device; });
    }
    bool isRom(std::uint16_t address) const {
        const MappedRange* range = rangeAt(address);
        return range && !range->device;
    }

    // The narrated writes since forgetWrites(), each with the byte it replaced: the simulator
    // forgets them before every instruction, so they are that instruction's writes (an 8085
    // instruction writes at most two bytes: PUSH, CALL, RST, SHLD, XTHL). Only the first
    // MAX_RECORDED writes are kept.
    struct WriteRecord {
        std::uint16_t address;
        std::uint8_t old;
    };
    static constexpr std::size_t MAX_RECORDED = 4;
    void forgetWrites() { recorded = 0; }
    std::size_t recordedCount() const { return recorded; }
    const WriteRecord* recordedWrites() const { return records.data(); }
    // Puts back the records of an earlier instruction (the debugger's Step Back).
    void recordWrites(const WriteRecord* writes, std::size_t count) {
        for (recorded = 0; recorded < count && recorded < MAX_RECORDED; ++recorded)
            records[recorded] = writes[recorded];
    }

    // Plain access without narration, for the window's views and editor. index < SIZE.
    std::size_t size() const { return cells.size(); }
    bool empty() const { return cells.empty(); }
    std::uint8_t& operator[](std::size_t index) { return cells[index]; }
    const std::uint8_t& operator[](std::size_t index) const { return cells[index]; }

    // The memory file: one "address,byte" record per non-zero byte. The save answers whether the
    // file was written; its failures are reported on standard error.
    //
    // Loading reads the whole file before storing anything, so a file that cannot be opened, cannot
    // be read to its end or is larger than MAX_FILE_SIZE throws MemoryFileError and leaves memory
    // unchanged. The stream overload reads the same text from any stream; name is what its errors
    // call it.
    static constexpr std::size_t MAX_FILE_SIZE = 64 * 1024 * 1024;
    void loadFromFile(const std::string& fileName);
    void loadFromStream(std::istream& in, const std::string& name);
    bool saveToFile(const std::string& fileName) const;
    void saveToStream(std::ostream& out) const;

  private:
    // Stores the records of a memory file's whole text.
    void loadText(std::string_view text);
    static void narrateRead(std::uint16_t address, std::uint8_t value);
    static void narrateWrite(std::uint16_t address, std::uint8_t value);
    struct MappedRange;
    // The device or ROM range mapped at address (the latest mapped wins), or null.
    const MappedRange* rangeAt(std::uint16_t address) const;
    std::uint8_t readMapped(std::uint16_t address) const;
    bool writeMapped(std::uint16_t address, std::uint8_t value);

    struct MappedRange {
        std::uint16_t first;
        std::uint32_t count;
        Device* device; // null: ROM
        RomWrites romWrites;
    };
    // Empty on a machine without ROM or memory-mapped devices: then an access is a plain array access.
    std::vector<MappedRange> mapped;

    std::array<std::uint8_t, SIZE> cells{};
    std::array<WriteRecord, MAX_RECORDED> records{};
    std::size_t recorded = 0;
};
