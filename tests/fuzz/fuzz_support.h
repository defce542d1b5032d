#pragma once
// Shared by the fuzz targets: the narration goes to a sink that discards it, so the fuzzer spends
// its time in the code under test rather than in terminal output.
#include <iostream>

#include "tests/stream_capture.h"

inline void discardNarration() {
    static DiscardingBuffer sink;
    std::cout.rdbuf(&sink);
    std::cerr.rdbuf(&sink);
}
