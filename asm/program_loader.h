#pragma once
// The program loaders: the entry into the assembler. They assemble a source file or a list of
// lines into the simulator's memory. A failed load writes its messages to standard error and throws
// LoadError; the front end decides what the failure does (the window keeps the user's code, the
// runner ends with status 1).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class kestrin;

class LoadError : public std::runtime_error {
  public:
    explicit LoadError(const std::string& message, std::string failingLine = "")
        : std::runtime_error(message), line(std::move(failingLine)) {}

    // The prepared source line that failed to assemble; empty when the failure was not in a line.
    const std::string& failingLine() const { return line; }

  private:
    std::string line;
};

class ProgramLoader {
  public:
    // The start-up hook that receives the memory file's name; it loads nothing.
    void insertData(kestrin& simulator, const std::string& fileName);
    // Reads the file line by line and loads the lines. start: in, the address of the first byte;
    // out, the address after the last byte written.
    void loadFile(kestrin& simulator, std::string fileName, std::uint16_t& start);
    void loadLines(kestrin& simulator, std::vector<std::string> lines, std::uint16_t& start);
};
