// `kestrin-run --version` names the version that the build gives both programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

TEST(Version, RunnerPrintsTheBuildsVersion) {
    FILE* runner = popen(KESTRIN_RUNNER " --version", "r");
    ASSERT_NE(runner, nullptr);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, runner) != nullptr)
        out += buffer;
    const int status = pclose(runner);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(out, "kestrin " KESTRIN_VERSION "\n");
    EXPECT_STRNE(KESTRIN_VERSION, "");
}

} // namespace
