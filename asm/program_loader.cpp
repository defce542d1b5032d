#include "asm/program_loader.h"

// The start-up hook receives the memory file's name and loads nothing.
void ProgramLoader::insertData(kestrin&, const std::string&) {}

void ProgramLoader::loadFile(kestrin&, std::string, std::uint16_t&) {}

void ProgramLoader::loadLines(kestrin&, std::vector<std::string>, std::uint16_t&) {}
