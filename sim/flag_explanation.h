#pragma once
// The debugger's sentences on why the last instruction left a flag as it is, built from what the
// flag rules noted while they computed it (FlagNote) and the flags byte they left.

#include <cstdint>
#include <string>

#include "sim/cpu.h"

// flag is one of FLAG_S, FLAG_Z, FLAG_AC, FLAG_P, FLAG_CY; isSet its state in the flags byte.
// Empty when no instruction has run since the last reset.
std::string explainFlagNote(const FlagNote& note, std::uint8_t flag, bool isSet, CpuRules rules);
