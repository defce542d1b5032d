#pragma once
// The one-line summary of the machine that kestrin-run prints with --state and the window's
// script player prints for "state": registers and flags in upper-case hexadecimal, the halted
// flag, and the instructions executed. Built as text, because standard output is switched to
// hexadecimal by the narration and would print STEPS in hexadecimal otherwise.

#include <cstdint>
#include <cstdio>
#include <string>

#include "sim/registers.h"

inline std::string stateLine(const RegisterValues& r, std::uint64_t steps) {
    char line[128];
    std::snprintf(
        line, sizeof line,
        "STATE A=%02X B=%02X C=%02X D=%02X E=%02X H=%02X L=%02X PC=%04X SP=%04X FLAGS=%02X HALTED=%d STEPS=",
        r.a, r.b, r.c, r.d, r.e, r.h, r.l, r.pc, r.sp, r.flags, r.halted ? 1 : 0);
    return line + std::to_string(steps);
}
