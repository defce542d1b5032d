#pragma once
// The Kit tab's own state and what the main loop reports of the kit: the board chosen (kept in the
// settings), the Load at field, the six digits the display shows.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/control/requests.h"

class kestrin;

// What the main loop says of the board on the machine.
struct KitReport {
    std::string board;                    // its name ("kit", "lab", a file's name); empty: none
    std::string error;                    // why the board last chosen could not be fitted
    std::array<std::uint8_t, 6> digits{}; // segments, left to right: address field, data field
    bool hasKeypad = false;
    std::uint16_t userRam = 0;
};

struct KitPanel {
    // The Board choice: "" (none), "kit", "lab" or a board file. Kept as Board=kit.
    std::string board;
    // The board file typed into the Kit tab.
    char boardFile[260] = "";
    // Load at: where a program without ORG is loaded (hexadecimal); empty: the board's user RAM,
    // or 0000H without a board. Kept as LoadAt=2000.
    char loadAtText[5] = "";
    // The tab is brought to the front when a board is chosen.
    bool bringToFront = false;

    // The address Load at asks for, if any.
    std::optional<std::uint16_t> loadAt() const;
    void readSetting(std::string_view line, Requests& requests);
    void writeSettings(std::string& out, const kestrin& machine) const;
};
