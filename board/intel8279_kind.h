#pragma once
// The 8279 keyboard/display interface as the device catalog builds it:
//     8279@1800,memory,select=8,irq=5.5     the evaluation kit's: data 1800H, command 1900H
//     8279@D8,irq=5.5                         on ports D8H (data) and D9H (command)
// select: the address bit wired to the chip's A0 (0 by default); irq: the interrupt input its IRQ
// drives (trap, 7.5, 6.5 or 5.5), none when absent.

#include <optional>
#include <string>

#include "board/device_catalog.h"

std::optional<PlacedDevice> buildIntel8279(const DeviceLine& chipLine, std::string& error);
