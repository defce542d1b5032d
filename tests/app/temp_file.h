#pragma once
// Paths for the tests' files in the temporary folder. ctest runs tests in parallel processes, and
// other checkouts may run the same tests at the same time, so the name carries the process id.

#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

inline std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "/" + std::to_string(getpid()) + "_" + name;
}
