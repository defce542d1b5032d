#pragma once
// The real window program in a process of its own, under SDL's dummy driver: its working
// directory a test folder, its settings under configHome, its two streams in out.txt and err.txt
// there. With a script it plays the script to its end; without, it is closed by SIGTERM (SDL's
// quit event) once it has drawn a few frames. Either way it must end with status 0.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/test_files.h"

struct WindowRun {
    std::string out;
    std::string err;
};

inline WindowRun runWindowIn(const TempFolder& folder, const std::filesystem::path& configHome,
                             const std::string& script = "") {
    const std::filesystem::path out = folder / "out.txt", err = folder / "err.txt";
    std::filesystem::remove(out);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.path().c_str()) != 0 || std::freopen(out.c_str(), "w", stdout) == nullptr ||
            std::freopen(err.c_str(), "w", stderr) == nullptr)
            _exit(99);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        if (script.empty())
            execl(KESTRIN_APP, KESTRIN_APP, static_cast<char*>(nullptr));
        else
            execl(KESTRIN_APP, KESTRIN_APP, "--script", script.c_str(), static_cast<char*>(nullptr));
        _exit(98);
    }
    if (script.empty()) {
        for (int i = 0; i < 200 && readFile(out).empty(); ++i)
            usleep(50 * 1000);
        usleep(500 * 1000);
        kill(child, SIGTERM);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(err);
    return {readFile(out), readFile(err)};
}
