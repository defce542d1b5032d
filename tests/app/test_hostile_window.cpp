// The window against hostile surroundings: a console whose reader is gone or that is closed, and
// a FIFO or a device chosen as a program. The window must go on, never block and never die.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

// A program that narrates without end, run at full speed for a while, then the state printed.
const std::string NARRATING_SCRIPT = "click Open Code Editor\n"
                                     "click ##sourcecode\n"
                                     "type mvi a, 1\\nloop:\\ninr a\\njmp loop\\nmvi q, 1\\n\n"
                                     "click Assemble\n"
                                     "click ##sourcecode\n"
                                     "key Ctrl+A\n"
                                     "type mvi a, 1\\nloop:\\ninr a\\njmp loop\\n\n"
                                     "click Assemble\n"
                                     "click Execute All\n"
                                     "frames 20\n"
                                     "key F5\n"
                                     "state\n";

struct ShellCase {
    const char* name;
    const char* script;     // the script's text; {FIFO} stands for a FIFO in the test's folder
    const char* redirects;  // how the window's console is wired
    const char* wantOutput; // a text standard output must hold ("" when it is gone)
};

} // namespace

// Each case runs the real window (dummy driver) under a time limit: exit 0 means it went on to the
// end of its script, neither killed by SIGPIPE (141) nor blocked (124).
TEST(HostileWindow, TheWindowGoesOnWhateverItsConsoleAndItsFilesAre) {
    const TempFolder folder("hostile_window");
    const std::string fifo = (folder / "program.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ShellCase cases[] = {
        {"standard output's reader gone", "", "2>/dev/null | head -c 1 >/dev/null", ""},
        {"standard error closed", "", ">{OUT} 2>&-", "STATE A="},
        {"standard output closed", "", ">&- 2>/dev/null", ""},
        {"a FIFO chosen as the program", "choose-file {FIFO}\nclick Load File\nframes 2\nstate\n", ">{OUT} 2>&1",
         "STATE A=00"},
        {"a device chosen as the program", "choose-file /dev/zero\nclick Load File\nframes 2\nstate\n",
         ">{OUT} 2>&1", "STATE A=00"},
    };
    for (const ShellCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = *c.script ? c.script : NARRATING_SCRIPT;
        if (const std::size_t at = script.find("{FIFO}"); at != std::string::npos) script.replace(at, 6, fifo);
        folder.write("case.script", script);
        const std::string out = (folder / "out.txt").string();
        std::string redirects = c.redirects;
        if (const std::size_t at = redirects.find("{OUT}"); at != std::string::npos) redirects.replace(at, 5, out);
        const std::string command = "cd '" + folder.path().string() +
                                    "' && bash -c 'set -o pipefail; SDL_VIDEODRIVER=dummy timeout 60 \"" KESTRIN_APP
                                    "\" --script case.script " +
                                    redirects + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        if (*c.wantOutput) EXPECT_NE(readFile(out).find(c.wantOutput), std::string::npos) << readFile(out);
        std::filesystem::remove(out);
    }
}

// In the window the refusal names its cause, and the program in memory stays.
TEST(HostileWindow, AFifoOrADeviceChosenAsTheProgramIsRefusedWithItsCause) {
    const StreamCapture capture;
    const TempFolder folder("hostile_files");
    const std::string fifo = (folder / "program.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    GuiHarness ui;
    ui.enterProgram("mvi a, 5\nhlt\n");
    const struct {
        std::string path;
        std::string cause;
    } cases[] = {{fifo, "a FIFO (named pipe), not a file"}, {"/dev/zero", "a device, not a file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ui.gui().fileChoice.answerNextWith(c.path);
        ui.click("Load File");
        ASSERT_TRUE(ui.gui().program.fileLoadError.has_value());
        EXPECT_EQ(ui.gui().program.fileLoadError->message, "Cannot open the file: " + c.path + " (" + c.cause + ")");
        EXPECT_TRUE(ui.gui().program.fileLoaded);
        EXPECT_EQ(ui.gui().program.fileLines.at(0).text, "MVI A, 5");
    }
}
