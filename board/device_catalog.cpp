#include "board/device_catalog.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

#include "board/intel8279_kind.h"
#include "board/lab_chips.h"
#include "sim/cpu.h"

namespace {

// One row per chip kind. A new chip adds its row here and its class beside the others.
const std::array KINDS{
    DeviceKind{"8255",
               "programmable peripheral interface: ports A, B, C, control (options intra=, intrb=, "
               "porta= portb= portc=BOARD)",
               buildIntel8255},
    DeviceKind{"8253", "interval timer: counters 0-2, control (options clock=HZ, cpu=HZ, out0= out1= out2=)",
               buildIntel8253},
    DeviceKind{"8254", "interval timer with read-back: as the 8253", buildIntel8254},
    DeviceKind{"8155",
               "RAM, ports and timer: command/status, A, B, C, timer low, high (options ram=ADDRESS, "
               "clock=HZ, cpu=HZ, timer=, porta= portb= portc=BOARD)",
               buildIntel8155},
    DeviceKind{"8251", "serial interface: data, control/status (options clock=HZ, cpu=HZ, txrdy=, rxrdy=)",
               buildIntel8251},
    DeviceKind{"8259", "interrupt controller: A0=0, A0=1; INT to INTR (option int=)", buildIntel8259},
    DeviceKind{"8279",
               "keyboard/display interface: 8-key FIFO, 16-digit display RAM (select=A0 bit, irq=LINE)",
               buildIntel8279},
};

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Hexadecimal, at most FFFFH, with an optional trailing H.
std::optional<std::uint16_t> hexAddress(std::string_view text) {
    if (!text.empty() && (text.back() == 'H' || text.back() == 'h')) text.remove_suffix(1);
    if (text.empty() || text.size() > 4) return std::nullopt;
    unsigned value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (failure != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<DeviceOption> parseOption(std::string_view text, std::string& error) {
    text = trimmed(text);
    const auto equals = text.find('=');
    DeviceOption option{std::string(trimmed(text.substr(0, equals))), {}};
    if (equals != std::string_view::npos) option.value = std::string(trimmed(text.substr(equals + 1)));
    if (option.name.empty() || (equals != std::string_view::npos && option.value.empty())) {
        error = "an option needs a name, and a value after '=': \"" + std::string(text) + "\"";
        return std::nullopt;
    }
    return option;
}

} // namespace

bool DeviceLine::has(std::string_view option) const {
    return std::ranges::any_of(options, [option](const DeviceOption& each) { return each.name == option; });
}

std::optional<std::string_view> DeviceLine::value(std::string_view option) const {
    for (const DeviceOption& each : options)
        if (each.name == option) return std::string_view(each.value);
    return std::nullopt;
}

std::span<const DeviceKind> deviceKinds() {
    return KINDS;
}

const DeviceKind* findDeviceKind(std::string_view name) {
    for (const DeviceKind& kind : KINDS)
        if (kind.name == name) return &kind;
    return nullptr;
}

std::optional<DeviceLine> parseDeviceLine(std::string_view text, std::string& error) {
    text = trimmed(text);
    const auto at = text.find('@');
    if (at == std::string_view::npos || at == 0) {
        error =
            "a device is written KIND@ADDRESS[,option=value...], e.g. 8255@40: \"" + std::string(text) + "\"";
        return std::nullopt;
    }
    DeviceLine chipLine;
    chipLine.kind = std::string(trimmed(text.substr(0, at)));
    std::string_view rest = text.substr(at + 1);
    const std::string_view addressText = trimmed(rest.substr(0, rest.find(',')));
    const auto address = hexAddress(addressText);
    if (!address) {
        error = "the device's address is hexadecimal, 00-FF for a port or 0000-FFFF for memory: \"" +
                std::string(addressText) + "\"";
        return std::nullopt;
    }
    chipLine.address = *address;
    for (auto comma = rest.find(','); comma != std::string_view::npos; comma = rest.find(',')) {
        rest = rest.substr(comma + 1);
        auto option = parseOption(rest.substr(0, rest.find(',')), error);
        if (!option) return std::nullopt;
        if (chipLine.has(option->name)) {
            error = "the option " + option->name + " is given twice";
            return std::nullopt;
        }
        chipLine.options.push_back(std::move(*option));
    }
    return chipLine;
}

std::string deviceLineText(const DeviceLine& chipLine) {
    static const char DIGITS[] = "0123456789ABCDEF";
    const int width = chipLine.memoryMapped() || chipLine.address > 0xFF ? 4 : 2;
    std::string text = chipLine.kind + '@';
    for (int shift = (width - 1) * 4; shift >= 0; shift -= 4)
        text += DIGITS[(chipLine.address >> shift) & 0xF];
    for (const DeviceOption& option : chipLine.options)
        text += ',' + option.name + (option.value.empty() ? "" : '=' + option.value);
    return text;
}

bool attachDevice(Cpu& machine, const DeviceLine& chipLine, std::string& error) {
    const DeviceKind* kind = findDeviceKind(chipLine.kind);
    if (!kind) {
        error = "no device kind \"" + chipLine.kind + "\"; the kinds are:";
        for (const DeviceKind& each : KINDS)
            error += ' ' + std::string(each.name);
        return false;
    }
    if (!chipLine.memoryMapped() && chipLine.address > 0xFF) {
        error = chipLine.kind + ": a port address is 00-FF (add the option memory for a memory-mapped chip)";
        return false;
    }
    auto placed = kind->build(chipLine, error);
    if (!placed || !resolveChipInputs(machine, placed->placement, error)) return false;
    try {
        machine.attachDevice(std::move(placed->device), placed->placement);
    } catch (const std::exception& fault) {
        error = chipLine.kind + " at " + deviceLineText(chipLine) + ": " + fault.what();
        return false;
    }
    return true;
}

bool onlyOptions(const DeviceLine& chipLine, std::initializer_list<std::string_view> known,
                 std::string& error) {
    for (const DeviceOption& option : chipLine.options) {
        if (std::ranges::find(known, std::string_view(option.name)) != known.end()) continue;
        error = chipLine.kind + " has no option \"" + option.name + "\"; its options are:";
        for (std::string_view each : known)
            error += ' ' + std::string(each);
        return false;
    }
    return true;
}

std::optional<std::uint64_t> decimalOption(std::string_view text, std::uint64_t limit) {
    std::uint64_t value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc{} || end != text.data() + text.size() || value > limit)
        return std::nullopt;
    return value;
}
