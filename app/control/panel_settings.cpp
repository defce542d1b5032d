// Each panel's lines of the settings file, "Key=value", read one line at a time and written all
// at once. Unknown lines and values out of range are skipped: a settings file from another version
// (or one typed by hand) changes nothing it does not name correctly.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/control/gui_state.h"
#include "sim/kestrin.h"

namespace {

struct RulesName {
    CpuRules rules;
    const char* name;
};
constexpr RulesName RULES_NAMES[] = {{CpuRules::KESTRIN, "kestrin"},
                                     {CpuRules::INTEL_8085, "intel"},
                                     {CpuRules::INTEL_UNDOCUMENTED, "intel-undocumented"}};

// The value of a "Key=value" line for key, or none when the line is another key's.
std::optional<std::string> valueOf(std::string_view line, std::string_view key) {
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=')
        return std::nullopt;
    return std::string(line.substr(key.size() + 1));
}

std::optional<int> numberOf(std::string_view line, std::string_view key) {
    const std::optional<std::string> value = valueOf(line, key);
    int number = 0;
    if (!value || std::sscanf(value->c_str(), "%d", &number) != 1) return std::nullopt;
    return number;
}

// One or two hex digits, nothing else: "-1" or "1FF" is no port.
std::optional<std::uint8_t> hexByte(std::string_view text) {
    unsigned value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    if (text.empty() || text.size() > 2 || error != std::errc() || stop != end) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// "01 80" or, withValues, "81:3F 82:00": ports, each with its value where one is given. Stops at
// the first word that is not one.
template <typename Take> void readPorts(std::string_view text, bool withValues, Take take) {
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) return;
        text.remove_prefix(start);
        const std::string_view word = text.substr(0, text.find(' '));
        text.remove_prefix(word.size());
        const std::size_t colon = word.find(':');
        if (withValues != (colon != std::string_view::npos)) return;
        const std::optional<std::uint8_t> port = hexByte(word.substr(0, colon));
        const std::optional<std::uint8_t> value =
            withValues ? hexByte(word.substr(colon + 1)) : std::optional<std::uint8_t>(0);
        if (!port || !value) return;
        take(*port, *value);
    }
}

void appendLine(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += '=';
    out += value;
    out += '\n';
}

// "01 80", blank-separated, two hex digits each.
std::string portList(const std::set<std::uint8_t>& ports) {
    std::string list;
    char entry[4];
    for (const std::uint8_t port : ports) {
        std::snprintf(entry, sizeof entry, "%02X", port);
        list += (list.empty() ? "" : " ") + std::string(entry);
    }
    return list;
}

// "81:3F 82:00": the input ports that have switches set, with their values.
std::string inputList(const PortLatches& ports) {
    std::string list;
    char entry[8];
    for (std::size_t port = 0; port < ports.inputs.size(); ++port) {
        if (!ports.inputs[port]) continue;
        std::snprintf(entry, sizeof entry, "%02zX:%02X", port, unsigned{*ports.inputs[port]});
        list += (list.empty() ? "" : " ") + std::string(entry);
    }
    return list;
}

} // namespace

void CodeEditor::readSetting(std::string_view line, Requests&) {
    if (const std::optional<int> flag = numberOf(line, "ExtendedSyntax")) extendedSyntax = *flag != 0;
    if (const std::optional<int> radix = numberOf(line, "Radix"); radix == 10 || radix == 16)
        hexadecimalNumbers = radix == 16;
    if (std::optional<std::string> path = valueOf(line, "EditorFile")) filePath = std::move(*path);
    if (const std::optional<int> flag = numberOf(line, "EditorSaved")) keptTextWasSaved = *flag != 0;
    if (std::optional<std::string> page = valueOf(line, "SharePage")) sharePage = std::move(*page);
}

void CodeEditor::writeSettings(std::string& out, const kestrin&) const {
    appendLine(out, "ExtendedSyntax", extendedSyntax ? "1" : "0");
    appendLine(out, "Radix", std::to_string(static_cast<int>(radix())));
    if (!filePath.empty()) appendLine(out, "EditorFile", filePath);
    appendLine(out, "EditorSaved", hasUnsavedText() ? "0" : "1");
    if (!sharePage.empty()) appendLine(out, "SharePage", sharePage);
}

void RegisterView::readSetting(std::string_view line, Requests& requests) {
    const std::optional<std::string> name = valueOf(line, "CpuRules");
    if (!name) return;
    for (const RulesName& entry : RULES_NAMES)
        if (*name == entry.name) requests.setRules(entry.rules);
}

void RegisterView::writeSettings(std::string& out, const kestrin& machine) const {
    const char* rules = RULES_NAMES[0].name;
    for (const RulesName& entry : RULES_NAMES)
        if (entry.rules == machine.rules()) rules = entry.name;
    appendLine(out, "CpuRules", rules);
}

void WindowZoom::readSetting(std::string_view line, Requests&) {
    const std::optional<std::string> value = valueOf(line, "Zoom");
    float zoom = 0;
    if (value && std::sscanf(value->c_str(), "%f", &zoom) == 1 && zoom >= MIN_ZOOM && zoom <= MAX_ZOOM)
        fontZoom = zoom;
}

void WindowZoom::writeSettings(std::string& out, const kestrin&) const {
    char zoom[16];
    std::snprintf(zoom, sizeof zoom, "%.2f", static_cast<double>(fontZoom));
    appendLine(out, "Zoom", zoom);
}

void LabBench::readSetting(std::string_view line, Requests& requests) {
    if (const std::optional<std::string> ports = valueOf(line, "LabPins"))
        readPorts(*ports, false, [&](std::uint8_t port, std::uint8_t) { pinnedOutputs.insert(port); });
    if (const std::optional<std::string> ports = valueOf(line, "LabDigits"))
        readPorts(*ports, false, [&](std::uint8_t port, std::uint8_t) { digitPorts.insert(port); });
    if (const std::optional<std::string> ports = valueOf(line, "LabInputs"))
        readPorts(*ports, true,
                  [&](std::uint8_t port, std::uint8_t value) { requests.setInputPort(port, value); });
    if (const std::optional<int> number = numberOf(line, "StopAtRst"); number && *number >= 0 && *number <= 7)
        requests.setStopAtRestart(static_cast<std::uint8_t>(*number));
}

void LabBench::writeSettings(std::string& out, const kestrin& machine) const {
    appendLine(out, "LabPins", portList(pinnedOutputs));
    appendLine(out, "LabDigits", portList(digitPorts));
    appendLine(out, "LabInputs", inputList(machine.ports()));
    if (const auto number = machine.stopAtRestart())
        appendLine(out, "StopAtRst", std::to_string(unsigned{*number}));
}
