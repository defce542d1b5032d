#pragma once
// A board fitted to the machine: its ROM with the monitor in it, its devices wired, and the kit's
// keypad and six-digit display as the window, kestrin-run and scripts use them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "board/board_file.h"
#include "io/chips/intel8279.h"
#include "sim/kestrin.h"

// Kestrin's monitor keeps the board's user RAM start here (a word, low byte first) and gives GO's
// programs this stack pointer; docs/kit.md lists its other cells.
inline constexpr std::uint16_t MONITOR_USER_RAM_CELL = 0xFFEF;
inline constexpr std::uint16_t MONITOR_SAVED_SP_CELL = 0xFFE8;

// One key of the kit's 24-key pad.
enum class PadAction : std::uint8_t { KEY, RESET, VECT_INTR };
struct PadKey {
    std::string_view label; // as the face shows it: "0", "NEXT", "SUBST MEM"
    std::string_view word;  // as --keys and the script's pad take it: "0", "NEXT", "SUBST"
    PadAction action;
    std::uint8_t code;       // the 8279 key code (scan row and return line) of a KEY
    std::string_view others; // what the common kits print on it, for the tooltip
    char keyboard;           // the computer key that presses it in the window
};
// Row by row as the face draws them, six keys a row: two command keys, then four hex keys.
std::span<const PadKey> padKeys();
// By word or label, in any letter case: "next", "Subst", "VECT INTR".
const PadKey* padKeyNamed(std::string_view name);

// Digits of the display as hex digits: a blank digit is a space, a pattern that is no hex digit '?'.
char digitCharacter(std::uint8_t segments);
// "DISPLAY 1234 42": the address field, a space, the data field.
std::string displayLineOf(const std::array<std::uint8_t, 6>& digits);

class Kit {
  public:
    Board board;
    Intel8279* keypad = nullptr; // on the machine's board; none when the board has no 8279

    // A key of the pad: the 8279's FIFO, RESET IN, or the interrupt input VECT INTR is wired to.
    void press(kestrin& machine, const PadKey& key) const;
    // The six digits' segments, left to right (the address field, then the data field).
    std::array<std::uint8_t, 6> digits() const;
    // "DISPLAY 1234 42": the address field, a space, the data field.
    std::string displayLine() const;
    // The program is about to start at start: the monitor starts up as after RESET (quietly, until it
    // waits for a key), then hands over as GO does: pc = start, SP as GO gives it, the clock at 0.
    void startProgram(kestrin& machine, std::uint16_t start) const;
    // Whether a program started that way finds SP set: a monitor sets its stack before GO.
    bool givesStack() const { return !board.monitor.empty(); }
};

// Fits the board to the machine: the Intel rules, the ROM with its monitor, the devices, then RESET.
// The machine's earlier board, if any, goes first. On a fault, says why and leaves the bare machine.
std::optional<Kit> fitBoard(kestrin& machine, const Board& board, std::string& error);
// Back to the bare machine (no ROM, no devices); the rules, memory and registers stay.
void removeBoard(kestrin& machine);
