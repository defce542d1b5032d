#pragma once
// The listing of an assembled program: each source line with its address and bytes, the total
// size, and the symbol table.

#include <string>

#include "asm/assembly.h"

// Lines like "0005  32 00 20   STA 2000H": the address, up to three bytes, the source as written.
// A line with more bytes (DB) goes on over further rows of three; its errors ("error: " and the
// message, then the hint) and warnings ("warning: ...") follow it, indented. Then "Total size: N bytes".
std::string listingText(const Assembly& assembly);

// "Symbols:" and one "ADDR  NAME" line per symbol in name order, or "Symbols: none".
std::string symbolTableText(const Assembly& assembly);
