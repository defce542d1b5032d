// A whole program through ProgramLoader::loadLines: once split into lines as a source file is read,
// once collected as the code editor collects its text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "asm/editor_lines.h"
#include "asm/program_loader.h"
#include "sim/kestrin.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    discardNarration();
    return 0;
}

namespace {

void load(kestrin& simulator, std::vector<std::string> lines) {
    const std::size_t count = lines.size();
    std::uint16_t start = 0;
    try {
        simulator.loader.loadLines(simulator, std::move(lines), start);
        if (simulator.lineAddresses.size() != count) __builtin_trap();
    } catch (const LoadError&) {
        if (simulator.lineAddresses.size() > count) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kestrin simulator;
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> fileLines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        fileLines.push_back(line);
    load(simulator, std::move(fileLines));
    load(simulator, collectEditorLines(text));
    return 0;
}
