#include "asm/program_loader.h"

#include <fstream>
#include <iostream>

#include "asm/assembler.h"
#include "sim/kestrin.h"

namespace {

// The loaders' messages are plain lines on standard error, not tagged narration.
[[noreturn]] void failLoad(const std::string& report, const std::string& message,
                           const std::string& failingLine = "") {
    std::cout.flush();
    std::cerr << report << std::endl;
    throw LoadError(message, failingLine);
}

} // namespace

void ProgramLoader::insertData(kestrin&, const std::string&) {}

void ProgramLoader::loadFile(kestrin& simulator, std::string fileName, std::uint16_t& start) {
    simulator.lineAddresses.clear();
    std::ifstream file(fileName);
    std::vector<std::string> lines;
    for (std::string line; file && std::getline(file, line);)
        lines.push_back(std::move(line));
    // A file that cannot be read (a directory, say) is reported like one that cannot be opened.
    if (!file.is_open() || file.bad())
        failLoad("Error: Cant Open the File ... " + fileName, "Cannot open the file: " + fileName);
    loadLines(simulator, std::move(lines), start);
}

void ProgramLoader::loadLines(kestrin& simulator, std::vector<std::string> lines, std::uint16_t& start) {
    simulator.lineAddresses.clear();
    if (lines.empty()) failLoad("Error: No Code Found ... ", "No code found: the program is empty");
    symbolTable.clear();
    firstPass(lines, start);

    std::uint16_t address = start;
    for (std::string& line : lines) {
        prepareLine(line);
        const bool labelLine = !line.empty() && line.back() == ':' && line.find(' ') == std::string::npos;
        const std::uint16_t lineStart = address;
        std::size_t written = 0;
        if (!line.empty() && !labelLine) {
            try {
                written = assembleLine(simulator, line, address).size();
            } catch (const std::exception& error) {
                failLoad("Error in line: " + line + "\n" + error.what(), error.what(), line);
            }
        }
        simulator.lineAddresses.push_back(written > 0 ? std::optional<std::uint16_t>(lineStart)
                                                      : std::nullopt);
    }
    start = address;
}
