#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <SDL3/SDL.h>
#include <imgui.h>

#include "app/application.h"
#include "app/gui.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

TEST(Application, StartsRunsFramesAndShutsDownOnQuit) {
    // The window keeps its settings and the editor's text under the configuration folder: this
    // run uses a fresh one, so that nothing a user or another run left there changes it.
    const TempFolder config("application_config");
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    StreamCapture capture;
    int passes = 0;
    bool sawWindow = false;
    const int result = runApplication([&](Gui& gui, kestrin&) {
        ++passes;
        if (passes == 1) {
            int w = 0, h = 0;
            SDL_GetWindowSize(&gui.window, &w, &h);
            sawWindow = (w == 1280 && h == 720 &&
                         std::string(SDL_GetWindowTitle(&gui.window)) == "Kestrin " KESTRIN_VERSION);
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

const std::string OUT_FILE = tempPath("kestrin_out.txt"), ERR_FILE = tempPath("kestrin_err.txt");

// Starts the real program headless, its standard output and error going to OUT_FILE and ERR_FILE,
// with one more SDL setting in its environment.
pid_t startRealProgram(const char* setting = "SDL_VIDEODRIVER", const char* value = "dummy",
                       const char* program = nullptr) {
    // A previous run's output must not pass for this one's.
    std::remove(OUT_FILE.c_str());
    std::remove(ERR_FILE.c_str());
    const pid_t child = fork();
    if (child == 0) {
        if (std::freopen(OUT_FILE.c_str(), "w", stdout) == nullptr ||
            std::freopen(ERR_FILE.c_str(), "w", stderr) == nullptr)
            _exit(99);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv(setting, value, 1);
        execl(KESTRIN_APP, KESTRIN_APP, program, static_cast<char*>(nullptr));
        _exit(98);
    }
    return child;
}

// SDL turns SIGTERM into its quit event: the window closes as when the user closes it.
void quitAndExpectNormalEnd(pid_t child) {
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The real program: SDL turns SIGTERM into its quit event, so the window closes normally.
TEST(Application, RealProgramClosesOnQuitAndSaysFarewell) {
    const std::string out = OUT_FILE, err = ERR_FILE;
    const pid_t child = startRealProgram();
    ASSERT_GE(child, 0);
    for (int i = 0; i < 200 && readFile(out).empty(); ++i)
        usleep(50 * 1000);
    usleep(200 * 1000);
    ASSERT_NO_FATAL_FAILURE(quitAndExpectNormalEnd(child));
    EXPECT_EQ(readFile(out), "[INFO] Insert data in Memory ...\n\n");
    EXPECT_EQ(readFile(err), "kestrin instance deconstructed\n");
}

// `kestrin PROGRAM` loads the file as Load File does: its bytes are narrated as they go into
// memory. A file dropped onto the window is the same request.
TEST(Application, AProgramNamedOnTheCommandLineOrDroppedOnTheWindowLoads) {
    const TempFolder folder("program_argument");
    const std::string program = (folder / folder.write("start.asm", "MVI A, 5\nHLT\n")).string();
    const pid_t child = startRealProgram("SDL_VIDEODRIVER", "dummy", program.c_str());
    ASSERT_GE(child, 0);
    for (int i = 0; i < 200 && readFile(OUT_FILE).find("Loaded at") == std::string::npos; ++i)
        usleep(50 * 1000);
    ASSERT_NO_FATAL_FAILURE(quitAndExpectNormalEnd(child));
    EXPECT_NE(readFile(OUT_FILE).find("Loaded at"), std::string::npos) << readFile(OUT_FILE);

    setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    StreamCapture capture;
    const std::unique_ptr<Application> application = Application::start();
    ASSERT_TRUE(application);
    SDL_Event drop{};
    drop.type = SDL_EVENT_DROP_FILE;
    drop.drop.windowID = SDL_GetWindowID(&application->window);
    drop.drop.data = program.c_str();
    SDL_PushEvent(&drop);
    application->runPass();
    EXPECT_TRUE(application->gui.state.report.program.fileLoaded);
    EXPECT_EQ(application->gui.state.report.program.source.path, program);
}

// Options it does not know, and a second program, are refused with the usage.
TEST(Application, UnknownOptionsAreRefusedWithTheUsage) {
    for (const char* argument : {"--frobnicate", "-x"}) {
        const std::string command = std::string("'" KESTRIN_APP "' ") + argument + " 2>'" + ERR_FILE + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 64);
        const std::vector<std::string> errors = StreamCapture::splitLines(readFile(ERR_FILE));
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0], std::string("kestrin: unknown option '") + argument + "'");
        EXPECT_EQ(errors[1].rfind("usage: kestrin [PROGRAM]", 0), 0u) << errors[1];
    }
}

// SDL failing at start-up ends the program with -1 and its message, before the simulator exists:
// no narration and no farewell line. SDL_Init failing (no display, most often) adds one hint.
TEST(Application, StartUpFailureIsReportedBeforeTheSimulatorExists) {
    struct Failure {
        const char* setting;
        const char* value;
        const char* message;
        std::size_t lines;
    };
    const Failure failures[] = {
        {"SDL_VIDEODRIVER", "no-such-driver", "SDL_Init Error: ", 2},
        {"SDL_RENDER_DRIVER", "no-such-driver", "SDL_CreateRenderer Error: ", 1},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.message);
        const pid_t child = startRealProgram(failure.setting, failure.value);
        ASSERT_GE(child, 0);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 255);
        EXPECT_EQ(readFile(OUT_FILE), "");
        const std::vector<std::string> errors = StreamCapture::splitLines(readFile(ERR_FILE));
        ASSERT_EQ(errors.size(), failure.lines);
        EXPECT_EQ(errors[0].rfind(failure.message, 0), 0u) << errors[0];
        EXPECT_GT(errors[0].size(), std::string(failure.message).size()); // SDL's own reason follows
        if (failure.lines == 2) {
            EXPECT_EQ(errors[1].rfind("hint: ", 0), 0u) << errors[1];
            EXPECT_NE(errors[1].find("Xvfb"), std::string::npos);
            EXPECT_NE(errors[1].find("kestrin-run"), std::string::npos);
        }
    }
}

// A long load draws frames of its own with its progress, and Escape in one of them cancels it:
// the program loaded before stays, with the File View's blank line between its two lines.
TEST(Application, ALongLoadShowsItsProgressAndCanBeCancelled) {
    const TempFolder folder("long_load");
    setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    folder.write("small.asm", "MVI A, 5\n\nHLT\n");
    const std::string small = (folder / "small.asm").string();
    std::string comments;
    for (int line = 0; line < 600'000; ++line)
        comments += "; a long comment\n";
    folder.write("large.asm", "NOP\n" + comments + "HLT\n");
    const std::string large = (folder / "large.asm").string();

    StreamCapture capture;
    const std::unique_ptr<Application> application = Application::start();
    ASSERT_TRUE(application);
    application->gui.state.requests.chooseFile(small);
    application->runPass();
    ASSERT_TRUE(application->gui.state.report.program.fileLoaded)
        << (application->gui.state.report.program.fileLoadError
                ? application->gui.state.report.program.fileLoadError->message
                : "");

    application->loadProgressDelaySeconds = 0;
    std::vector<double> drawnAt; // the share done at each progress frame
    const AssemblyProgress shown = application->loop.loadProgress;
    application->loop.loadProgress = [&](double done) {
        const int framesBefore = ImGui::GetFrameCount();
        const bool goOn = shown(done);
        if (ImGui::GetFrameCount() == framesBefore) return goOn;
        drawnAt.push_back(done);
        if (drawnAt.size() == 1)
            for (const bool down : {true, false}) {
                SDL_Event escape{};
                escape.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
                escape.key.windowID = SDL_GetWindowID(&application->window);
                escape.key.key = SDLK_ESCAPE;
                escape.key.scancode = SDL_SCANCODE_ESCAPE;
                escape.key.down = down;
                SDL_PushEvent(&escape);
            }
        return goOn;
    };
    application->gui.state.requests.chooseFile(large);
    application->runPass();

    ASSERT_GE(drawnAt.size(), 2u);
    EXPECT_LT(drawnAt.back(), 1.0);
    ASSERT_TRUE(application->gui.state.report.program.fileLoadError);
    EXPECT_EQ(application->gui.state.report.program.fileLoadError->message, "Loading cancelled");
    EXPECT_TRUE(application->gui.state.report.program.fileLoadError->cancelled);
    const std::vector<ListedLine>& listed = application->gui.state.report.program.fileLines;
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1].number, 2);
    EXPECT_EQ(listed[1].text, "");
    EXPECT_EQ(listed[2].text, "HLT");
}

} // namespace
