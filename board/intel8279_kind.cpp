#include "board/intel8279_kind.h"

#include "io/chips/intel8279.h"

std::optional<PlacedDevice> buildIntel8279(const DeviceLine& chipLine, std::string& error) {
    if (!onlyOptions(chipLine, {"memory", "select", "irq"}, error)) return std::nullopt;
    unsigned select = 0;
    if (const auto text = chipLine.value("select")) {
        const auto bit = decimalOption(*text, 15);
        if (!bit) {
            error = "8279: select is the address bit wired to A0, 0-15, not \"" + std::string(*text) + "\"";
            return std::nullopt;
        }
        select = static_cast<unsigned>(*bit);
    }
    PlacedDevice placed{std::make_unique<Intel8279>(select), {}};
    // The chip answers every address whose bits below the select bit's neighbour vary: two ports,
    // or on the kit 512 addresses (1800H-19FFH) of which A8 picks command or data.
    const std::uint32_t span = 2u << select;
    if (chipLine.address % span != 0) {
        error = "8279: with select=" + std::to_string(select) + " its address must be a multiple of " +
                std::to_string(span) + " (the chip sees the address bits up to A" + std::to_string(select) +
                ")";
        return std::nullopt;
    }
    if (chipLine.memoryMapped()) {
        placed.placement.firstAddress = chipLine.address;
        placed.placement.addressCount = span;
    } else {
        placed.placement.firstPort = static_cast<std::uint8_t>(chipLine.address);
        placed.placement.portCount = span;
    }
    if (const auto line = chipLine.value("irq")) {
        placed.placement.interrupt = interruptLineNamed(*line);
        if (!placed.placement.interrupt) {
            error = "8279: irq is trap, 7.5, 6.5 or 5.5, not \"" + std::string(*line) + "\"";
            return std::nullopt;
        }
    }
    return placed;
}
