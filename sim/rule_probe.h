#pragma once
// What the engine itself does under each set of CPU rules, found by running it: which flags an
// opcode changes, whether a rotation goes through the carry, and the one line the window shows
// of where this machine's own rules differ from the Intel 8085 data sheet. Nothing here is
// written down a second time: change the engine and these answers follow.

#include <cstdint>
#include <string>

#include "sim/cpu.h"

// The flags (FLAG_S, FLAG_Z, FLAG_AC, FLAG_P, FLAG_CY, by name whatever the layout) that the opcode
// changes under rules: the flag rules' own record of what they rewrote.
std::uint8_t flagsChanged(std::uint8_t opcode, CpuRules rules);

// "S Z AC P CY", in that order, or "none".
std::string flagNames(std::uint8_t flags);

// Whether a rotation (RLC, RRC, RAL, RAR) rotates nine bits, through the carry, under rules.
bool rotatesThroughCarry(std::uint8_t opcode, CpuRules rules);

// Where this machine's own rules differ from the data sheet's, in one line: the rotations, the
// flags of INR, DCR, INX and DCX, and the flags byte, each only where the two differ.
std::string kestrinRulesDifferences();
