// kestrin-run into every place a shell can lead its two streams: where they go changes how they
// are written (in blocks, in one shared buffer, not at all into /dev/null), never the bytes that
// arrive, and never their order where both streams reach one place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sink_run.h"
#include "tests/test_files.h"

namespace {

TEST(RunnerSinks, EveryPlaceGetsTheSameBytesInTheSameOrder) {
    TempFolder temp("kestrin_sinks");
    // Narration on both streams (register loads on standard error, the rest on standard output),
    // then the step limit's message on standard error after it.
    temp.write("loop.asm", "MVI B, 1\nLOOP:\nINR B\nMOV M, B\nPUSH B\nPOP D\nJMP LOOP\n");
    const std::vector<std::string> runner = {KESTRIN_RUNNER, "--max-steps", "400", "loop.asm"};
    const SinkRun apart = runWithSinks(runner, {Sink::FILE, Sink::FILE}, temp.path());
    ASSERT_NE(apart.err.find("[REGISTER - Load] "), std::string::npos);
    ASSERT_NE(apart.err.find("kestrin-run: stopped after the step limit of 400"), std::string::npos);
    EXPECT_EQ(sinkCasesWithOtherBytes(runner, 2, temp.path()), std::vector<std::string>{});
}

} // namespace
