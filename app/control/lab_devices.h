#pragma once
// The chips put on the machine's board from the Lab tab (or a script's `device` line), as the
// main loop reports them to the panels, and its side of the Serial tab: the keys typed reach the
// 8251's receiver one character at a time, as the program reads them, and what it transmits is
// kept for the terminal.

#include <cstddef>
#include <string>
#include <vector>

#include "board/device_catalog.h"

class kestrin;
struct GuiState;

// A chip on the board by its device line: the line as typed back, the line parsed (whose options plug the
// add-on boards in) and the chip itself, read-only.
struct LabDevice {
    std::string line;
    DeviceLine chipLine;
    const Device* device = nullptr;
};

struct LabReport {
    // The terminal keeps this much of what the 8251 sent; older text gives way.
    static constexpr std::size_t SERIAL_KEPT = 64 * 1024;

    std::vector<LabDevice> devices;
    // Why the last device line was refused; empty after one that was put on.
    std::string deviceError;
    // What the 8251 transmitted, and the keys typed that its receiver has not taken yet.
    std::string serialText;
    std::string serialTyped;
    bool serialLastReturn = false;
    // The first 8251 among the devices (the Serial tab's), if any.
    const LabDevice* serialDevice() const;
};

// The Lab tab's device lines put on and taken off, and one typed key handed to the 8251 when its
// receiver is free. Devices that left the board some other way (a kit's board chosen) leave the
// list.
void takeDeviceRequests(GuiState& gui, kestrin& simulator);
