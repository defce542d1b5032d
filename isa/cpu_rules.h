#pragma once
// Which behaviour the engine follows where this simulator's own rules and the Intel data sheet
// differ: the flags byte layout, RLC/RRC against RAL/RAR, the flags of INR, DCR, INX and DCX, and
// the carries of ADC, SBB, DAA and the logical group. The narration is the same under all three.
// The 8080 and the 8085 differ in one flag the rules cover: after ANA and ANI the 8085 always sets
// AC, the 8080 sets it when bit 3 of either operand is 1 (as this simulator does).

#include <optional>
#include <string_view>

// INTEL_UNDOCUMENTED: the Intel 8085 as the data sheet describes it, plus what the chip does that
// the data sheet leaves out: the ten instructions on its undefined opcodes and the V and K flags
// in bits 1 and 5 of the flags byte (isa/undocumented.h).
enum class CpuRules { KESTRIN, INTEL_8085, INTEL_8080, INTEL_UNDOCUMENTED };

// Each set of rules by its short name, as a command line or a settings file writes it.
struct CpuRulesName {
    CpuRules rules;
    std::string_view name;
};
inline constexpr CpuRulesName CPU_RULES_NAMES[] = {
    {CpuRules::KESTRIN, "kestrin"},
    {CpuRules::INTEL_8085, "intel"},
    {CpuRules::INTEL_8080, "intel8080"},
    {CpuRules::INTEL_UNDOCUMENTED, "intel-undocumented"},
};

// Whether the rules are those of an 8085 chip (its interrupt lines, SIM and RIM, its flags).
constexpr bool isIntel8085Chip(CpuRules rules) {
    return rules == CpuRules::INTEL_8085 || rules == CpuRules::INTEL_UNDOCUMENTED;
}

constexpr std::string_view cpuRulesName(CpuRules rules) {
    for (const CpuRulesName& entry : CPU_RULES_NAMES)
        if (entry.rules == rules) return entry.name;
    return CPU_RULES_NAMES[0].name;
}

// The rules a short name stands for; nothing for a name no rules have.
constexpr std::optional<CpuRules> cpuRulesNamed(std::string_view name) {
    for (const CpuRulesName& entry : CPU_RULES_NAMES)
        if (entry.name == name) return entry.rules;
    return std::nullopt;
}
