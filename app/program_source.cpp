#include "app/program_source.h"

#include <fstream>

#include "asm/editor_lines.h"
#include "asm/program_loader.h"
#include "sim/kestrin.h"

namespace {

// A failed load may already have written part of the program. The window promises that a load
// either replaces the program or changes nothing, so memory is put back as it was.
class MemorySnapshot {
  public:
    explicit MemorySnapshot(const Memory& memory) : bytes(memory.size()) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = memory[i];
    }
    void restore(Memory& memory) const {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            memory[i] = bytes[i];
    }

  private:
    std::vector<std::uint8_t> bytes;
};

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; file && std::getline(file, line);)
        lines.push_back(std::move(line));
    return lines;
}

// The source's own lines, numbered as the user sees them in the file or the editor.
std::vector<ListedLine> sourceLines(const ProgramSource& source) {
    std::vector<ListedLine> listed;
    if (source.kind == ProgramSource::Kind::FILE) {
        int number = 0;
        for (std::string& text : readLines(source.path))
            listed.push_back({++number, std::nullopt, std::move(text)});
    } else {
        for (std::size_t i = 0; i < source.lines.size(); ++i)
            listed.push_back({source.lineNumbers[i], std::nullopt, source.lines[i]});
    }
    return listed;
}

// The loader records the address of each line it finished; the line it failed on is the next.
LoadFailure describe(const LoadError& error, const std::vector<ListedLine>& listed, std::size_t linesDone) {
    LoadFailure failure{error.what(), 0, error.failingLine(), ""};
    if (!error.failingLine().empty() && linesDone < listed.size()) {
        failure.lineNumber = listed[linesDone].number;
        failure.lineText = listed[linesDone].text;
    }
    return failure;
}

} // namespace

ProgramSource ProgramSource::file(std::string path) {
    ProgramSource source;
    source.kind = Kind::FILE;
    source.path = std::move(path);
    return source;
}

// Each text line is collected on its own so that every kept line knows its number.
ProgramSource ProgramSource::editor(std::string_view text) {
    ProgramSource source;
    source.kind = Kind::EDITOR;
    int number = 0;
    for (std::size_t begin = 0; begin <= text.size();) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        ++number;
        for (std::string& line : collectEditorLines(text.substr(begin, end - begin))) {
            source.lines.push_back(std::move(line));
            source.lineNumbers.push_back(number);
        }
        begin = end + 1;
    }
    return source;
}

LoadOutcome loadSource(kestrin& simulator, const ProgramSource& source, std::uint16_t start) {
    if (source.isNone()) return LoadFailure{"No program to load", 0, "", ""};
    if (source.kind == ProgramSource::Kind::EDITOR && source.lines.empty())
        return LoadFailure{NO_VALID_INSTRUCTIONS, 0, "", "Type at least one instruction, for example HLT."};
    std::vector<ListedLine> listed = sourceLines(source);
    const MemorySnapshot before(simulator.memory());
    try {
        if (source.kind == ProgramSource::Kind::FILE)
            simulator.loadProgramFile(source.path, start);
        else
            simulator.loadProgramLines(source.lines, start);
    } catch (const LoadError& error) {
        before.restore(simulator.memory());
        return describe(error, listed, simulator.lineAddresses.size());
    }
    for (std::size_t i = 0; i < listed.size() && i < simulator.lineAddresses.size(); ++i)
        listed[i].address = simulator.lineAddresses[i];
    return listed;
}
