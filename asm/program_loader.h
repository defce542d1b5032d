#pragma once
// The program loaders: the entry into the assembler.

#include <cstdint>
#include <string>
#include <vector>

class kestrin;

class ProgramLoader {
  public:
    void insertData(kestrin& simulator, const std::string& fileName);
    void loadFile(kestrin& simulator, std::string fileName, std::uint16_t& start);
    void loadLines(kestrin& simulator, std::vector<std::string> lines, std::uint16_t& start);
};
