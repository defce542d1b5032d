#include "sim/rule_probe.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "isa/opcode_grid.h"
#include "log/console_log.h"

namespace {

// A machine of its own, run without narration, with the opcode at 0000 and zero operands after
// it; A and the flags as given.
struct Probe {
    explicit Probe(CpuRules rules) : cpu(std::make_unique<Cpu>()) { cpu->setRules(rules); }

    void run(std::uint8_t opcode, std::uint8_t a, std::uint8_t flags) {
        const bool narrating = console::narrating();
        console::setNarrating(false);
        cpu->assign(RegisterValues{});
        cpu->sp = 0x8000;
        cpu->a = a;
        cpu->flags = flags;
        cpu->ram[0] = opcode;
        cpu->execute(opcode);
        console::setNarrating(narrating);
    }

    std::unique_ptr<Cpu> cpu;
};

std::array<std::uint8_t, 256> probeFlags(CpuRules rules) {
    std::array<std::uint8_t, 256> changed{};
    Probe probe(rules);
    for (unsigned opcode = 0; opcode < 256; ++opcode) {
        probe.run(static_cast<std::uint8_t>(opcode), 0, 0);
        changed[opcode] = probe.cpu->flagNote().changed;
    }
    return changed;
}

constexpr std::uint8_t opcodeOf(std::string_view mnemonic) {
    for (unsigned opcode = 0; opcode < 256; ++opcode)
        if (opcodeMnemonic(static_cast<std::uint8_t>(opcode)) == mnemonic)
            return static_cast<std::uint8_t>(opcode);
    throw "no such mnemonic in the grid";
}

// "S 80, Z 20, AC 02, P 08, CY 01": where each flag sits in the flags byte.
std::string layoutText(const FlagLayout& layout) {
    char text[48];
    std::snprintf(text, sizeof text, "S %02X, Z %02X, AC %02X, P %02X, CY %02X", layout.s, layout.z,
                  layout.ac, layout.p, layout.cy);
    return text;
}

std::string joined(const std::string& list, const std::string& word) {
    return list.empty() ? word : list + " and " + word;
}

} // namespace

std::uint8_t flagsChanged(std::uint8_t opcode, CpuRules rules) {
    static const std::array<std::uint8_t, 256> kestrin = probeFlags(CpuRules::KESTRIN);
    static const std::array<std::uint8_t, 256> intel8085 = probeFlags(CpuRules::INTEL_8085);
    static const std::array<std::uint8_t, 256> intel8080 = probeFlags(CpuRules::INTEL_8080);
    switch (rules) {
    case CpuRules::KESTRIN: return kestrin[opcode];
    // The documented instructions set the data sheet's flags under the undocumented rules too.
    case CpuRules::INTEL_8085:
    case CpuRules::INTEL_UNDOCUMENTED: return intel8085[opcode];
    default: return intel8080[opcode];
    }
}

std::string flagNames(std::uint8_t flags) {
    constexpr std::pair<std::uint8_t, const char*> NAMES[] = {
        {FLAG_S, "S"}, {FLAG_Z, "Z"}, {FLAG_AC, "AC"}, {FLAG_P, "P"}, {FLAG_CY, "CY"}};
    std::string text;
    for (const auto& [flag, name] : NAMES)
        if (flags & flag) text += (text.empty() ? "" : " ") + std::string(name);
    return text.empty() ? "none" : text;
}

// 81H with the carry clear: a nine-bit rotation brings the clear carry in, an eight-bit one the
// 1 that leaves at the other end, so bit 0 (left) or bit 7 (right) tells them apart.
bool rotatesThroughCarry(std::uint8_t opcode, CpuRules rules) {
    Probe probe(rules);
    probe.run(opcode, 0x81, Cpu::layoutOf(rules).alwaysOne);
    return (probe.cpu->a & 0x81) == 0;
}

std::string kestrinRulesDifferences() {
    constexpr CpuRules OURS = CpuRules::KESTRIN, SHEET = CpuRules::INTEL_8085;
    std::vector<std::string> parts;
    std::string through, notThrough;
    for (const std::string_view rotation : {"RLC", "RRC", "RAL", "RAR"}) {
        const std::uint8_t opcode = opcodeOf(rotation);
        const bool ours = rotatesThroughCarry(opcode, OURS);
        if (ours == rotatesThroughCarry(opcode, SHEET)) continue;
        (ours ? through : notThrough) = joined(ours ? through : notThrough, std::string(rotation));
    }
    if (!through.empty())
        parts.push_back(through + " rotate through CY" +
                        (notThrough.empty() ? "" : ", " + notThrough + " do not"));
    for (const std::string_view step : {"INR B", "DCR B", "INX B", "DCX B"}) {
        const std::uint8_t opcode = opcodeOf(step);
        const std::uint8_t ours = flagsChanged(opcode, OURS), sheet = flagsChanged(opcode, SHEET);
        if (ours == sheet) continue;
        parts.push_back(std::string(step.substr(0, 3)) + " changes " + (ours ? flagNames(ours) : "no flag") +
                        " (data sheet: " + flagNames(sheet) + ")");
    }
    const std::string ourLayout = layoutText(Cpu::layoutOf(OURS)),
                      sheetLayout = layoutText(Cpu::layoutOf(SHEET));
    if (ourLayout != sheetLayout)
        parts.push_back("flags byte " + ourLayout + " (data sheet: " + sheetLayout + ")");
    std::string line = "Kestrin's rules differ from the 8085 data sheet: ";
    for (std::size_t i = 0; i < parts.size(); ++i)
        line += (i == 0 ? "" : "; ") + parts[i];
    return line;
}
