#pragma once
// Test files on disk, shared by every suite: a fresh folder per test under the system's temporary
// folder, removed when the test ends; a path in the temporary folder for a single file; whole files
// read back as bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempFolder {
  public:
    // Named after the running test and the process, so parallel test processes never share one.
    explicit TempFolder(const std::string& tag)
        : folder(std::filesystem::temp_directory_path() /
                 (tag + "_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    std::filesystem::path operator/(const std::string& name) const { return folder / name; }

    // Writes text to the file name in the folder and returns the name.
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(folder / name, std::ios::binary) << text;
        return name;
    }

  private:
    std::filesystem::path folder;
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A file name in the temporary folder. ctest runs tests in parallel processes, and other checkouts
// may run the same tests at the same time, so the name carries the process id.
inline std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "/" + std::to_string(::getpid()) + "_" + name;
}
