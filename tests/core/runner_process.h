#pragma once
// kestrin-run as a user runs it from a shell: in a folder of the test's own, its standard output
// and standard error led into files there (stdout.txt, stderr.txt), read back whole with its exit
// status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/stream_capture.h"
#include "tests/test_files.h"

struct RunnerResult {
    int status = -1; // -1: it did not exit by itself
    std::string out;
    std::string err;
};

inline RunnerResult runRunnerIn(const std::filesystem::path& folder, const std::string& arguments) {
    const std::string command =
        "cd '" + folder.string() + "' && '" KESTRIN_RUNNER "' " + arguments + " > stdout.txt 2> stderr.txt";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(folder / "stdout.txt"),
            readFile(folder / "stderr.txt")};
}

// Whether text holds part; a failure shows the whole text, so that a test needs no message of its own.
inline ::testing::AssertionResult contains(const std::string& text, const std::string& part) {
    if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << part << "\" in:\n" << text;
}

// The lines a run wrote on standard output. The run must end with status 0 and write count lines;
// the lines come back that many, so that a test's lines[i] stays in bounds either way.
inline std::vector<std::string> outputLines(const RunnerResult& result, std::size_t count) {
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines = StreamCapture::splitLines(result.out);
    EXPECT_EQ(lines.size(), count) << result.out;
    lines.resize(count);
    return lines;
}

// A test that runs kestrin-run in a temporary folder of its own, named after tag.
class RunnerFolderTest : public ::testing::Test {
  protected:
    explicit RunnerFolderTest(const std::string& tag) : temp(tag) {}
    RunnerResult run(const std::string& arguments) { return runRunnerIn(temp.path(), arguments); }

    // A command line that is bad usage, and the refusal kestrin-run answers it with.
    struct BadUsage {
        std::string arguments;
        std::string refusal;
    };
    // Each ends with status 64, its refusal as the first line of standard error and the usage after.
    void expectRefused(const std::vector<BadUsage>& cases) {
        for (const BadUsage& each : cases) {
            const RunnerResult outcome = run(each.arguments);
            const std::string shown = each.arguments.substr(0, 60); // some are 100 KB long
            EXPECT_EQ(outcome.status, 64) << shown;
            const std::vector<std::string> lines = StreamCapture::splitLines(outcome.err);
            ASSERT_GE(lines.size(), 2u) << shown;
            EXPECT_EQ(lines[0], each.refusal) << shown;
            EXPECT_EQ(lines[1].rfind("Usage: kestrin-run", 0), 0u) << shown;
        }
    }

    TempFolder temp;
};
