#pragma once
// The example programs of File > Examples: bundled with Kestrin (docs/examples in the source tree,
// the examples folder of the installed package), each loaded like a file the user chose.

#include <array>
#include <string>

struct Example {
    const char* title;
    const char* file;
};

inline constexpr std::array<Example, 6> EXAMPLES = {{
    {"Addition", "addition.asm"},
    {"16-bit addition", "add16.asm"},
    {"Block copy", "block_copy.asm"},
    {"Sorting", "sorting.asm"},
    {"BCD addition", "bcd.asm"},
    {"Subroutine with the stack", "stack_subroutine.asm"},
}};

// Where the examples are, seen from the folder the program runs from (ending in a separator or
// not): beside it (the Windows zip's examples folder), the Debian package's
// ../share/doc/kestrin/examples, or the source tree's ../docs/examples for a program in a build
// folder. The first that holds every example; empty when none does.
std::string findExamplesFolder(const std::string& programFolder);
