#pragma once
// The example programs of File > Examples: bundled with Kestrin (docs/examples in the source tree,
// the examples folder of the installed package), each loaded like a file the user chose, with the
// settings it needs first.

#include <array>
#include <string>

struct GuiState;

struct Example {
    const char* title;
    const char* file;
    // Lines of the settings file (app/control/panel_settings.cpp) that the example needs, one
    // per line: its syntax, the CPU rules and the Lab bench its ports and interrupts are wired to.
    // What it does not name stays as the user set it.
    const char* settings = "";
};

inline constexpr std::array<Example, 9> EXAMPLES = {{
    {"Addition", "addition.asm"},
    {"16-bit addition", "add16.asm"},
    {"Block copy", "block_copy.asm"},
    {"Sorting", "sorting.asm"},
    {"BCD addition", "bcd.asm"},
    {"Subroutine with the stack", "stack_subroutine.asm"},
    {"Lab: switches to LEDs", "lab_switches.asm", "ExtendedSyntax=1\nLabPins=01\nLabInputs=81:05"},
    {"Lab: seven-segment digit", "lab_digit.asm",
     "ExtendedSyntax=1\nLabPins=02\nLabDigits=02\nLabInputs=81:03"},
    {"Lab: counter with the RST 7.5 key", "lab_counter.asm",
     "ExtendedSyntax=1\nCpuRules=intel\nLabPins=01\nLabDigits=01"},
}};

// Sets what the example needs (as the settings file would) and asks for its file to be loaded.
void chooseExample(GuiState& gui, const Example& example);

// Where the examples are, seen from the folder the program runs from (ending in a separator or
// not): beside it (the Windows zip's examples folder), the Debian package's
// ../share/kestrin/examples, or, in a program built for development (not for the packages), the
// source tree's ../docs/examples beside its build folder. The first that holds every example;
// empty when none does.
std::string findExamplesFolder(const std::string& programFolder);
