#pragma once
// Running a CP/M program (a .COM file): the form in which the classic 8080/8085 CPU diagnostics
// come. CP/M loads the program at 0100H and the program calls the operating system (the BDOS)
// at 0005H with the function number in C; a jump to 0000H ends it. Only the two console-output
// calls those programs use are answered: C=2 prints the character in E, C=9 the text at DE up to
// a "$".
//
// A run is held to what a CP/M program may do, so that a program that went astray never passes
// for one that finished: it executes only its own bytes, enters the BDOS only by a CALL 5, and
// ends only by its jump to 0000H.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/kestrin.h"

namespace cpm {

inline constexpr std::uint16_t PROGRAM_START = 0x0100;
inline constexpr std::uint16_t BDOS_ENTRY = 0x0005;
// Where 0005H jumps to. The word at 0006H is also the top of the program's memory, which some
// diagnostics take as their stack, so it must lie high.
inline constexpr std::uint16_t BDOS_TRAP = 0xFF00;
// The largest program that fits between 0100H and the trap.
inline constexpr std::size_t MAX_PROGRAM_SIZE = BDOS_TRAP - PROGRAM_START;
static_assert(MAX_PROGRAM_SIZE == 65024, "SIZE_LIMIT states the size");
inline constexpr const char* SIZE_LIMIT = "a CP/M program holds at most 65024 bytes, from 0100H to FEFFH";

struct Run {
    std::uint64_t steps = 0;
    bool ended = false;       // jumped to 0000H
    bool halted = false;      // executed HLT, which CP/M programs never do when they succeed
    std::uint16_t lastPc = 0; // the instruction executed last
    // Set when the program went where a CP/M program never goes: outside its own bytes, or into
    // the BDOS other than by a CALL 5 ("left its bytes (0100 to 0100) at 0101").
    std::string astray;
};

// Puts the program at 0100H (plain writes, no narration), the jump to the trap at 0005H and a RET
// at the trap, and sets pc to 0100H. Throws std::length_error for a program that does not fit.
void load(kestrin& machine, const std::vector<std::uint8_t>& program);

// Executes until the program jumps to 0000H (also by its last allowed instruction), halts, goes
// astray, or maxSteps instructions have run, handing what the program prints to print, one BDOS
// call at a time. programSize is the size load was given.
Run run(kestrin& machine, std::size_t programSize, std::uint64_t maxSteps,
        const std::function<void(std::string_view)>& print);

} // namespace cpm
