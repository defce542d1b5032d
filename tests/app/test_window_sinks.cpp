// The window playing a script, with its two streams led to every place a shell can give them: the
// narration and the script's lines arrive as on a terminal, in the same order where both streams
// reach one place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/sink_run.h"
#include "tests/test_files.h"

namespace {

TEST(WindowSinks, EveryPlaceGetsTheSameBytesInTheSameOrder) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    TempFolder temp("kestrin_window_sinks");
    // Narration on both streams (register loads on standard error), then the script's STATE line.
    temp.write("loop.asm", "MVI B, 5\nLOOP:\nMOV M, B\nPUSH B\nPOP D\nDCR B\nJNZ LOOP\nHLT\n");
    temp.write("run.script",
               "choose-file loop.asm\nclick Load File\nclick Execute All\nuntil-halted 10\nstate\n");
    const std::vector<std::string> window = {KESTRIN_APP, "--script", "run.script"};
    EXPECT_EQ(sinkCasesWithOtherBytes(window, 0, temp.path()), std::vector<std::string>{});
}

} // namespace
