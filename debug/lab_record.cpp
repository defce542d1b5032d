#include "debug/lab_record.h"

#include <cstdio>

namespace {

std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The characters that would start markup or end an attribute's value, as HTML writes them.
const char* entityOf(char c) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return nullptr;
    }
}

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (const char* entity = entityOf(c))
            out += entity;
        else
            out += c;
    return out;
}

std::string cell(const std::string& text, const char* tag = "td") {
    return std::string("<") + tag + ">" + escaped(text) + "</" + tag + ">";
}

// Prints on A4 with margins; tables do not split a row across pages.
constexpr const char* STYLE = R"(<style>
@page { size: A4; margin: 18mm 16mm; }
body { font: 11pt/1.4 "DejaVu Sans", Arial, sans-serif; color: #000; max-width: 178mm; margin: 1em auto; }
h1 { font-size: 16pt; border-bottom: 2px solid #000; padding-bottom: 4px; }
h2 { font-size: 12.5pt; margin-top: 1.2em; border-bottom: 1px solid #888; }
table { border-collapse: collapse; margin: 0.4em 0; }
th, td { border: 1px solid #999; padding: 2px 7px; text-align: left; vertical-align: top; }
th { background: #eee; }
tr { page-break-inside: avoid; }
.code td:nth-child(-n+3) { white-space: nowrap; }
.code td, .mono { font-family: "DejaVu Sans Mono", Consolas, monospace; font-size: 9.5pt; }
.note { color: #444; font-size: 9.5pt; }
</style>)";

std::string section(const std::string& id, const std::string& title, const std::string& body) {
    return "<section id=\"" + id + "\"><h2>" + title + "</h2>\n" + body + "</section>\n";
}

std::string programTable(const Assembly& program) {
    std::string rows =
        "<table class=\"code\"><tr><th>Line</th><th>Address</th><th>Bytes</th><th>Source</th></tr>\n";
    for (const AssembledLine& line : program.lines) {
        std::string bytes;
        for (const std::uint8_t byte : line.bytes)
            bytes += (bytes.empty() ? "" : " ") + hex(byte, 2);
        const bool placed = !line.bytes.empty();
        rows += "<tr>" + cell(std::to_string(line.number)) + cell(placed ? hex(line.address, 4) : "") +
                cell(bytes) + cell(line.source) + "</tr>\n";
    }
    return rows + "</table>\n";
}

std::string registerTable(const kestrin& machine) {
    const RegisterValues r = machine.values();
    std::string names = "<tr>", values = "<tr>";
    const std::pair<const char*, std::string> registers[] = {
        {"A", hex(r.a, 2)}, {"B", hex(r.b, 2)}, {"C", hex(r.c, 2)},   {"D", hex(r.d, 2)},  {"E", hex(r.e, 2)},
        {"H", hex(r.h, 2)}, {"L", hex(r.l, 2)}, {"SP", hex(r.sp, 4)}, {"PC", hex(r.pc, 4)}};
    for (const auto& [name, value] : registers) {
        names += cell(name, "th");
        values += "<td class=\"mono\">" + value + "</td>";
    }
    const FlagLayout& layout = machine.flagLayout();
    const std::pair<const char*, std::uint8_t> flags[] = {{"S (sign)", layout.s},
                                                          {"Z (zero)", layout.z},
                                                          {"AC (auxiliary carry)", layout.ac},
                                                          {"P (parity)", layout.p},
                                                          {"CY (carry)", layout.cy}};
    std::string flagNames = "<tr>", flagValues = "<tr>";
    for (const auto& [name, bit] : flags) {
        flagNames += cell(name, "th");
        flagValues += cell((r.flags & bit) != 0 ? "1" : "0");
    }
    return "<h3>Registers</h3><table>" + names + "</tr>" + values + "</tr></table>\n<h3>Flags</h3><table>" +
           flagNames + "</tr>" + flagValues + "</tr></table>\n<p class=\"note\">Flags byte " +
           hex(r.flags, 2) + "H.</p>\n";
}

std::string memoryTable(const Memory& memory,
                        const std::vector<std::pair<std::uint16_t, std::uint16_t>>& ranges) {
    if (ranges.empty()) return "<h3>Memory</h3><p>The run wrote no memory.</p>\n";
    std::string out = "<h3>Memory</h3><table class=\"code\"><tr><th>Address</th><th>Bytes</th></tr>\n";
    std::size_t rowsLeft = 256; // a page or two at most
    for (const auto& [first, last] : ranges) {
        for (std::uint32_t row = first; row <= last && rowsLeft > 0; row += 16, --rowsLeft) {
            std::string bytes;
            for (std::uint32_t address = row; address <= last && address < row + 16; ++address)
                bytes += (bytes.empty() ? "" : " ") + hex(memory[address], 2);
            out += "<tr>" + cell(hex(row, 4)) + cell(bytes) + "</tr>\n";
        }
    }
    return out + "</table>\n";
}

std::string portLog(const std::vector<PortUse>& events) {
    if (events.empty()) return "<h3>Ports</h3><p>The program used no port.</p>\n";
    std::string out = "<h3>Ports</h3><table class=\"code\"><tr><th>Step</th><th>PC</th><th>Instruction</th>"
                      "<th>Port</th><th>Value</th></tr>\n";
    for (const PortUse& event : events)
        out += "<tr>" + cell(std::to_string(event.step)) + cell(hex(event.pc, 4)) +
               cell(event.out ? "OUT" : "IN") + cell(hex(event.port, 2)) + cell(hex(event.value, 2)) +
               "</tr>\n";
    return out + "</table>\n";
}

} // namespace

std::string aimFromComments(const Assembly& program) {
    std::string aim;
    for (const AssembledLine& line : program.lines) {
        const std::size_t start = line.source.find_first_not_of(" \t");
        if (start == std::string::npos) {
            if (aim.empty()) continue;
            break;
        }
        if (line.source[start] != ';') break;
        const std::size_t text = line.source.find_first_not_of("; \t", start);
        if (text != std::string::npos) aim += (aim.empty() ? "" : " ") + line.source.substr(text);
    }
    return aim;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> writtenRanges(const std::bitset<65536>& written) {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> ranges;
    for (std::uint32_t address = 0; address < 65536; ++address) {
        if (!written[address]) continue;
        std::uint32_t last = address;
        while (last + 1 < 65536 && written[last + 1])
            ++last;
        ranges.emplace_back(static_cast<std::uint16_t>(address), static_cast<std::uint16_t>(last));
        address = last;
    }
    return ranges;
}

std::string labRecordHtml(const LabRecordFacts& facts, const kestrin& machine,
                          const RunInspector& inspector) {
    const Assembly& program = machine.loadedProgram();
    std::string aim = facts.aim.empty() ? aimFromComments(program) : facts.aim;
    if (aim.empty()) aim = "(Write the aim of the experiment here.)";
    std::string inputs;
    for (const std::string& input : facts.inputs)
        inputs += "<li>" + escaped(input) + "</li>\n";
    inputs = inputs.empty() ? "<p>None: the program takes no input.</p>\n" : "<ul>\n" + inputs + "</ul>\n";
    const auto ranges = facts.memoryRanges.empty() ? writtenRanges(inspector.written()) : facts.memoryRanges;
    char clock[32];
    std::snprintf(clock, sizeof clock, "%.3f MHz", facts.clockHz / 1e6);
    const std::string timing = "<h3>Time</h3><p>" + std::to_string(facts.steps) + " instructions, " +
                               std::to_string(machine.tStates()) +
                               " T-states: " + timeAtClock(machine.tStates(), facts.clockHz) + " at " +
                               clock + ".</p>\n";
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>Lab record: " +
        escaped(facts.title) + "</title>\n" + STYLE + "\n</head><body>\n";
    html += "<h1>Lab record: " + escaped(facts.title) + "</h1>\n";
    html += section("aim", "Aim", "<p>" + escaped(aim) + "</p>\n");
    html += section("program", "Program", programTable(program));
    html += section("inputs", "Inputs", inputs);
    html += section("observations", "Observations",
                    registerTable(machine) + memoryTable(machine.memory(), ranges) +
                        portLog(inspector.portLog()) + timing);
    html += section("result", "Result", "<p>" + escaped(facts.result) + "</p>\n");
    html += "<p class=\"note\">Written by Kestrin " KESTRIN_VERSION
            ", an Intel 8085 simulator.</p>\n</body></html>\n";
    return html;
}
