// kestrin --script against what can go wrong around a script: files that cannot be read, lines
// without end, output that cannot be written, a time limit, and SIGINT and SIGTERM on a script
// that is running. The real program, under SDL's dummy driver.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/stream_capture.h"
#include "tests/test_files.h"

extern char** environ;

namespace {

struct Outcome {
    int status = -1;
    std::vector<std::string> errors; // standard error without SDL's and the simulator's own lines
};

std::vector<std::string> reportLines(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string& line : StreamCapture::splitLines(text))
        if (line != "kestrin instance deconstructed") lines.push_back(line);
    return lines;
}

// Runs kestrin with these arguments in the folder, standard output to output.
Outcome runKestrin(const TempFolder& folder, const std::string& arguments,
                   const std::string& output = "out.txt") {
    const std::string command = "cd '" + folder.path().string() +
                                "' && SDL_VIDEODRIVER=dummy '" KESTRIN_APP "' " + arguments + " >" + output +
                                " 2>err.txt";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, reportLines(readFile(folder / "err.txt"))};
}

const std::string LONG_LINE_REASON =
    "the line is longer than 65536 characters (a script line holds at most 64 KB)";

TEST(ScriptReliability, HostileScriptsEndWithStatusAndReason) {
    TempFolder folder("script_hostile");
    folder.write("ok.script", "state\n");
    folder.write("slow.script", "frames 1000000\n");
    folder.write("long.script", "state\nclick " + std::string(70'000, 'x') + "\nstate\n");
    // Exactly 64 KB is a line like any other.
    folder.write("full_line.script", "# " + std::string(65'534, 'x') + "\r\nstate\n");
    folder.write("bom.script", "\xEF\xBB\xBFstate\n"); // as some Windows editors save text
    folder.write("echo.script", std::string(60'000, 'y') + "\n");
    std::filesystem::create_directory(folder / "folder.script");
    // Root reads every file; this one is write-only for everyone.
    const std::string unreadable = ::geteuid() == 0 ? "/proc/sys/vm/compact_memory" : "secret.script";
    if (::geteuid() != 0) {
        folder.write("secret.script", "state\n");
        std::filesystem::permissions(folder / "secret.script", std::filesystem::perms::none);
    }
    const std::string x200 = std::string(200, 'x');
    struct Case {
        const char* what;
        std::string arguments;
        std::string output;
        int status;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"a folder",
         "--script folder.script",
         "out.txt",
         1,
         {"kestrin: cannot read the script folder.script", "Is a directory"}},
        {"a file nobody may read",
         "--script " + unreadable,
         "out.txt",
         1,
         {"kestrin: cannot read the script " + unreadable, "Permission denied"}},
        {"a line longer than 64 KB",
         "--script long.script",
         "out.txt",
         1,
         {"script line 2: click " + x200.substr(6) + "... (more than 65536 characters)", LONG_LINE_REASON}},
        {"an endless line",
         "--script /dev/zero",
         "out.txt",
         1,
         {"script line 1: " + std::string(200, '\0') + "... (more than 65536 characters)", LONG_LINE_REASON}},
        {"a line of exactly 64 KB", "--script full_line.script", "out.txt", 0, {}},
        {"a byte-order mark before the first line", "--script bom.script", "out.txt", 0, {}},
        {"a command of 60,000 characters",
         "--script echo.script",
         "out.txt",
         1,
         {"script line 1: " + std::string(200, 'y') + "... (60000 characters)",
          "unknown command \"" + std::string(200, 'y') + "... (60000 characters)\""}},
        {"standard output closed",
         "--script ok.script",
         "&-",
         1,
         {"kestrin: standard output could not be written: Bad file descriptor"}},
        {"lost output",
         "--script ok.script",
         "/dev/full",
         1,
         {"kestrin: standard output could not be written: No space left on device"}},
        {"a time limit",
         "--script-timeout 0.5 --script slow.script",
         "out.txt",
         1,
         {"script line 1: frames 1000000",
          "the script ran longer than its time limit of 0.5 seconds (--script-timeout)"}},
        {"a time limit that is no number",
         "--script ok.script --script-timeout soon",
         "out.txt",
         64,
         {"kestrin: --script-timeout needs a number of seconds above 0 (at most a year), not 'soon'"}},
        {"a time limit of nothing",
         "--script ok.script --script-timeout 0",
         "out.txt",
         64,
         {"kestrin: --script-timeout needs a number of seconds above 0 (at most a year), not '0'"}},
        {"a time limit without a script",
         "--script-timeout 5",
         "out.txt",
         64,
         {"kestrin: --script-timeout limits a script: give --script FILE too"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = runKestrin(folder, c.arguments, c.output);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.errors, c.errors);
    }
}

// A script is UTF-8 text: type enters its characters, not its bytes one by one.
TEST(ScriptReliability, TypeEntersUtf8TextAsItsCharacters) {
    TempFolder folder("script_utf8");
    const std::string text = "; \xC3\x9C"
                             "bung 3 \xE2\x80\x93 Schleifen";
    folder.write("type.script", "click Open Code Editor\nclick ##sourcecode\ntype " + text +
                                    "\nsave-as saved.asm\nclick Save\n");
    const Outcome outcome = runKestrin(folder, "--script type.script");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(readFile(folder / "saved.asm"), text + "\n");
}

// Starts kestrin on the script file in the folder and returns its process id.
pid_t startScript(const TempFolder& folder, const std::string& script) {
    std::filesystem::remove(folder / "out.txt");
    const std::string command = "cd '" + folder.path().string() +
                                "' && SDL_VIDEODRIVER=dummy exec '" KESTRIN_APP "' --script " + script +
                                " >out.txt 2>err.txt";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    return pid;
}

// Until the script has printed its STATE line: it is running. False when it ended before.
bool awaitState(const TempFolder& folder, pid_t pid) {
    while (readFile(folder / "out.txt").find("STATE ") == std::string::npos) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int exitStatus(pid_t pid) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A script in the middle of a command that would take a quarter of an hour: it ends on the signal
// with the shell's status for it.
TEST(ScriptReliability, SignalsEndARunningScript) {
    TempFolder folder("script_signals");
    folder.write("running.script", "state\nframes 1000000\n");
    struct Case {
        int signal;
        int status;
        const char* reason;
    };
    for (const Case& c : {Case{SIGINT, 130, "stopped by SIGINT"}, Case{SIGTERM, 143, "stopped by SIGTERM"}}) {
        SCOPED_TRACE(c.reason);
        const pid_t pid = startScript(folder, "running.script");
        ASSERT_TRUE(awaitState(folder, pid));
        ::kill(pid, c.signal);
        EXPECT_EQ(exitStatus(pid), c.status);
        EXPECT_EQ(reportLines(readFile(folder / "err.txt")),
                  (std::vector<std::string>{"script line 2: frames 1000000", c.reason}));
    }
}

// A script read from a pipe that stays silent after its first line: the player waits in the read,
// and the signal still ends it.
TEST(ScriptReliability, SignalEndsAScriptWaitingForItsNextLine) {
    TempFolder folder("script_silent_pipe");
    ASSERT_EQ(::mkfifo((folder / "pipe.script").c_str(), 0600), 0);
    const pid_t pid = startScript(folder, "pipe.script");
    FILE* writer = std::fopen((folder / "pipe.script").c_str(), "w");
    ASSERT_NE(writer, nullptr);
    std::fputs("state\n", writer);
    std::fflush(writer);
    ASSERT_TRUE(awaitState(folder, pid));
    ::kill(pid, SIGINT);
    EXPECT_EQ(exitStatus(pid), 130);
    EXPECT_EQ(reportLines(readFile(folder / "err.txt")),
              std::vector<std::string>{"kestrin: stopped by SIGINT"});
    std::fclose(writer);
}

} // namespace
