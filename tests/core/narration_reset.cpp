// Narration is one switch for the whole process, and many tests turn it off for a quiet run. Each
// test starts with it on, as a program run starts, so that the tests pass in any order and when
// the whole binary runs in one process, not only one test per process as CTest runs them.
#include <gtest/gtest.h>

#include "log/console_log.h"

namespace {

class NarrationOnAtEachStart : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { console::setNarrating(true); }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new NarrationOnAtEachStart);
    return true;
}();

} // namespace
