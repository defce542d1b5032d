#pragma once
// The reasons the debugger gives for the undocumented V and K flags (isa/undocumented.h), under
// the rules "Intel 8085, undocumented instructions".

#include <cstdint>
#include <string>

// Why the instruction with this opcode left V (isV) or K as it is: "V set: ADD B overflowed: ...".
std::string explainUndocumentedFlag(std::uint8_t opcode, bool isV, bool isSet);
