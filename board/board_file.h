#pragma once
// A board: the machine around the 8085 on a trainer kit, as a board file (TOML) describes it.
//
//     name = "kit"
//     clock = 3072000            # the processor's clock in Hz (the kit's 6.144 MHz crystal / 2)
//     user_ram = 0x2000          # where a program without ORG is loaded
//     stop_rst = 1               # RST n that returns to the monitor ("program done")
//     monitor = "kit-monitor"    # Kestrin's own monitor, or an Intel HEX / binary file
//     devices = ["8279@1800,memory,select=8,irq=5.5"]
//     [[rom]]                    # as many ranges as the board has
//     start = 0x0000
//     end = 0x07FF
//     writes = "refuse"          # or "ignore"
//     [[ram]]
//     start = 0x2000
//     end = 0xFFFF
//     [keys]
//     vect_intr = "7.5"          # the interrupt input the pad's VECT INTR key raises
//
// A device may also be a table: [[device]] kind = "8279", address = 0x1800, options = {memory =
// true, select = 8, irq = "5.5"}. A relative monitor path is read from the board file's folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/device_catalog.h"
#include "sim/interrupts.h"
#include "sim/memory.h"

struct BoardRange {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    Memory::RomWrites writes = Memory::RomWrites::REFUSED; // ROM only
    bool operator==(const BoardRange&) const = default;
    bool holds(std::uint16_t address) const { return address >= first && address <= last; }
};

// The name Kestrin's own monitor goes by in a board file.
inline constexpr std::string_view BUILT_IN_MONITOR = "kit-monitor";

struct Board {
    std::string name;
    std::uint64_t clockHz = 3072000;
    std::uint16_t userRam = 0x2000;
    std::optional<std::uint8_t> stopRst = 1;
    std::string monitor; // BUILT_IN_MONITOR, a file, or empty for none
    std::vector<BoardRange> rom;
    std::vector<BoardRange> ram;
    std::vector<DeviceLine> devices;
    std::optional<InterruptLine> vectIntr = InterruptLine::RST7_5;
    std::filesystem::path folder; // where the file was read from: a relative monitor path starts here
    std::string text;             // the file as written, for --print-board
};

// Reads a board file's text; origin names it in errors ("kit.toml"). On a fault returns nothing
// and says where and why ("kit.toml:4:9: end must be from 0 to 65535").
std::optional<Board> parseBoard(std::string_view text, const std::string& origin, std::string& error);

// A built-in board ("kit", "lab") or a board file, read and checked.
std::optional<Board> findBoard(const std::string& nameOrFile, std::string& error);
std::vector<std::string_view> builtInBoardNames();
