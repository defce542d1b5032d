#pragma once
// The instruction reference the window shows (Help > Instruction Reference, F1 in the editor):
// for each mnemonic its opcodes, its length in bytes, its T-states and the flags it changes under
// the chosen CPU rules, and one line of what it does. The opcodes come from the opcode grid, the
// length from the assembler's instruction table, the T-states from the timing table and the flags
// from running the engine's own flag rules (sim/rule_probe.h); only the line of description is
// written here.

#include <string>
#include <string_view>
#include <vector>

#include "isa/cpu_rules.h"

struct ReferenceRow {
    std::string mnemonic;    // "MOV"
    std::string opcodes;     // "40-75, 77-7F": runs of consecutive values
    int bytes = 0;           // 1, 2 or 3
    std::string tStates;     // "4, with M 7"; "7, taken 10"
    std::string flags;       // "S Z AC P CY", "none", "S Z AC P CY (POP PSW only)"
    std::string description; // one line
};

// Every mnemonic of the instruction table, in the order of its first opcode in the grid.
std::vector<ReferenceRow> instructionReference(CpuRules rules);

// The mnemonic a source line starts with, after any label ("LOOP: DCR C" gives "DCR"), upper-
// cased; empty when the line holds none the instruction table knows.
std::string mnemonicOfLine(const std::string& line);

// The reference's search field: whether the row's mnemonic or its description holds the text,
// in any letter case. An empty search matches every row.
bool referenceRowMatches(const ReferenceRow& row, std::string_view search);
