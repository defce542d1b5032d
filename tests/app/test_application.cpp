#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL3/SDL.h>

#include "app/application.h"
#include "app/gui.h"
#include "tests/app/temp_file.h"
#include "tests/stream_capture.h"

namespace {

TEST(Application, StartsRunsFramesAndShutsDownOnQuit) {
    StreamCapture capture;
    int passes = 0;
    bool sawWindow = false;
    const int result = runApplication([&](Gui& gui, kestrin&) {
        ++passes;
        if (passes == 1) {
            int w = 0, h = 0;
            SDL_GetWindowSize(&gui.window, &w, &h);
            sawWindow = (w == 1280 && h == 720 && std::string(SDL_GetWindowTitle(&gui.window)) == "Kestrin");
        }
        if (passes == 3) {
            SDL_Event quit{};
            quit.type = SDL_EVENT_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(sawWindow);
    // The pass in which the quit event arrives still runs to its end.
    EXPECT_EQ(passes, 4);
    EXPECT_EQ(capture.stdoutText(), "[INFO] Insert data in Memory ...\n\n");
    EXPECT_EQ(capture.stderrText(), "kestrin instance deconstructed\n");
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The real program: SDL turns SIGTERM into its quit event, so the window closes normally.
TEST(Application, RealProgramClosesOnQuitAndSaysFarewell) {
    const std::string out = tempPath("kestrin_out.txt"), err = tempPath("kestrin_err.txt");
    // A previous run's output must not pass for this one's start-up.
    std::remove(out.c_str());
    std::remove(err.c_str());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (std::freopen(out.c_str(), "w", stdout) == nullptr ||
            std::freopen(err.c_str(), "w", stderr) == nullptr)
            _exit(99);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        execl(KESTRIN_APP, KESTRIN_APP, "ignored-argument", static_cast<char*>(nullptr));
        _exit(98);
    }
    for (int i = 0; i < 200 && readFile(out).empty(); ++i)
        usleep(50 * 1000);
    usleep(200 * 1000);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(out), "[INFO] Insert data in Memory ...\n\n");
    EXPECT_EQ(readFile(err), "kestrin instance deconstructed\n");
}

} // namespace
