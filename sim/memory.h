#pragma once
// The 8085's 64 KB main memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class Memory {
  public:
    static constexpr std::size_t SIZE = 65536;

    // Narrated access: every read and write the simulated machine makes is shown on standard
    // output ("Reading Memory[addr]: byte" and "Memory{addr} = byte", in hexadecimal).
    std::uint8_t read(std::uint16_t address);
    void write(std::uint16_t address, std::uint8_t value);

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
    void loadFromFile(const std::string& fileName);
    bool saveToFile(const std::string& fileName) const;

  private:
    std::array<std::uint8_t, SIZE> cells{};
    std::array<WriteRecord, MAX_RECORDED> records{};
    std::size_t recorded = 0;
};
