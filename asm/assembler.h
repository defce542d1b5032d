#pragma once
// Two-pass assembly: the first pass records the address of every label, the second assembles one
// line at a time into the simulator's memory, narrating each byte.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class kestrin;

// Label text (exact, case-sensitive) to address. Emptied by the loader at the start of every load;
// a label defined twice keeps its last address.
extern std::unordered_map<std::string, std::uint16_t> symbolTable;

// Removes leading and trailing blanks, tabs, carriage returns and line feeds, in place.
void trim(std::string& line);

// Cuts the line at its first ";" and trims it, in place. Both passes prepare lines this way.
void prepareLine(std::string& line);

// Prepares every line in place and adds each label line's address to symbolTable. Never fails: a
// line that is not a known instruction simply takes no bytes.
void firstPass(std::vector<std::string>& lines, std::uint16_t start);

// Assembles one prepared line at address (advanced past the bytes, wrapping at 65536) and writes
// the bytes into the simulator's memory. Throws on any error before writing anything.
std::vector<std::uint8_t> assembleLine(kestrin& simulator, const std::string& line, std::uint16_t& address);
