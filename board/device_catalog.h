#pragma once
// The chips a board file, kestrin-run, a script or the Lab tab can put on the machine, by kind
// ("8255", "8279", ...), and the one text form all of them share for a chip:
//
//     KIND@ADDRESS[,option[=value]...]      e.g. 8255@40   8253@48,clock=1536000,out0=7.5
//
// ADDRESS is hexadecimal (a trailing H is allowed): the chip's first port, or with the option
// `memory` its first memory address (a memory-mapped chip, as the evaluation kit's 8279 at
// 1800H). Each kind says what its options mean and refuses the ones it does not have.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/device.h"
#include "sim/device_board.h"
#include "sim/interrupts.h"
#include "sim/lab_run.h" // interruptLineNamed: "trap", "7.5", "6.5", "5.5" as --interrupt has them

class Cpu;

struct DeviceOption {
    std::string name;
    std::string value; // empty for a bare flag such as `memory`
    bool operator==(const DeviceOption&) const = default;
};

struct DeviceLine {
    std::string kind;
    std::uint16_t address = 0;
    std::vector<DeviceOption> options; // in the order given
    bool operator==(const DeviceLine&) const = default;

    bool has(std::string_view option) const;
    // The option's value; none when the option is absent.
    std::optional<std::string_view> value(std::string_view option) const;
    bool memoryMapped() const { return has("memory"); }
};

// A chip built from its device line, with where it sits on the board.
struct PlacedDevice {
    std::unique_ptr<Device> device;
    DevicePlacement placement;
};

struct DeviceKind {
    std::string_view name;    // as typed after nothing but itself: "8255"
    std::string_view summary; // one line for --help, the Lab tab and errors
    // Builds the chip; on an option it does not know or a bad value, returns nothing and says why.
    std::optional<PlacedDevice> (*build)(const DeviceLine& chipLine, std::string& error);
};

std::span<const DeviceKind> deviceKinds();
const DeviceKind* findDeviceKind(std::string_view name);

// Reads KIND@ADDRESS[,option[=value]...]; on a malformed text, returns nothing and says why. The
// kind is not looked up here: attachDevice does that.
std::optional<DeviceLine> parseDeviceLine(std::string_view text, std::string& error);
// The device line written back in the same form (for settings, echoes and the Lab tab).
std::string deviceLineText(const DeviceLine& chipLine);

// Builds the chip and wires it to the machine; false, with the reason, when the kind is unknown,
// an option is bad or the chip would not fit (ports past FFH, memory past FFFFH).
bool attachDevice(Cpu& machine, const DeviceLine& chipLine, std::string& error);

// --- Helpers for the kinds' build functions ---

// True when every option of the line is one of known; otherwise says which one is not.
bool onlyOptions(const DeviceLine& chipLine, std::initializer_list<std::string_view> known,
                 std::string& error);
// A decimal count such as clock=1536000; none when it is not one or exceeds limit.
std::optional<std::uint64_t> decimalOption(std::string_view text, std::uint64_t limit);
