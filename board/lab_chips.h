#pragma once
// How the lab's support chips are built from their KIND@ADDRESS lines: each reads its own
// options (a clock, which interrupt input an output drives) and says where it sits.

#include <optional>
#include <string>

#include "board/device_catalog.h"

// The 8085's clock on a typical trainer kit: a 6.144 MHz crystal halved, 3.072 MHz.
inline constexpr std::uint64_t KIT_CPU_HZ = 3'072'000;
// The timers' clock on such a kit: the processor's CLK OUT halved again, 1.536 MHz.
inline constexpr std::uint64_t KIT_TIMER_HZ = 1'536'000;

std::optional<PlacedDevice> buildIntel8255(const DeviceLine& chipLine, std::string& error);
std::optional<PlacedDevice> buildIntel8253(const DeviceLine& chipLine, std::string& error);
std::optional<PlacedDevice> buildIntel8254(const DeviceLine& chipLine, std::string& error);
std::optional<PlacedDevice> buildIntel8259(const DeviceLine& chipLine, std::string& error);
std::optional<PlacedDevice> buildIntel8251(const DeviceLine& chipLine, std::string& error);
std::optional<PlacedDevice> buildIntel8155(const DeviceLine& chipLine, std::string& error);

// Outputs wired to ir0-ir7 reach the 8259 last put on the board; false, with the reason, when
// there is none.
bool resolveChipInputs(const Cpu& machine, DevicePlacement& placement, std::string& error);
