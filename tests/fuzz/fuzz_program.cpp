// A whole program through the loader, in both syntaxes: once split into lines as a source file is
// read, once collected as the code editor collects its text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "asm/editor_lines.h"
#include "asm/program_loader.h"
#include "asm/source_file.h"
#include "sim/kestrin.h"
#include "tests/fuzz/fuzz_support.h"

// Quiet: the loader's narration is switched off before it is formatted; its error reports are
// discarded.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    console::setNarrating(false);
    discardNarration();
    return 0;
}

namespace {

// A load either takes the whole program or leaves the last one as it was.
void load(kestrin& simulator, const std::vector<std::string>& lines, Syntax syntax) {
    const std::size_t before = simulator.loadedProgram().lines.size();
    try {
        simulator.loadProgramLines(lines, 0, syntax);
        if (simulator.loadedProgram().lines.size() > lines.size()) __builtin_trap();
    } catch (const LoadError&) {
        if (simulator.loadedProgram().lines.size() != before) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kestrin simulator;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::vector<std::string> fileLines = splitLines(text);
    const std::vector<std::string> editorLines = collectEditorLines(text);
    for (const Syntax syntax : {Syntax::STANDARD, Syntax::EXTENDED}) {
        load(simulator, fileLines, syntax);
        load(simulator, editorLines, syntax);
    }
    return 0;
}
