// The window against hostile surroundings: a console whose reader is gone or that is closed, and
// a FIFO or a device chosen as a program. The window must go on, never block and never die.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/gui_harness.h"
#include "tests/app/window_process.h"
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
    int status = 0;         // a script whose STATE line was lost fails, as it must
};

} // namespace

// Each case runs the real window (dummy driver) under a time limit: exit 0 means it went on to the
// end of its script, neither killed by SIGPIPE (141) nor blocked (124); with its output's reader
// gone the script ends with 1 and its reason, since what it printed was lost.
TEST(HostileWindow, TheWindowGoesOnWhateverItsConsoleAndItsFilesAre) {
    const TempFolder folder("hostile_window");
    const std::string fifo = (folder / "program.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ShellCase cases[] = {
        {"standard output's reader gone", "", "2>/dev/null | head -c 1 >/dev/null", "", 1},
        {"standard error closed", "", ">{OUT} 2>&-", "STATE A="},
        // Its narration and STATE lines could go nowhere: the script fails, as kestrin-run does.
        {"standard output closed", "", ">&- 2>/dev/null", "", 1},
        {"a FIFO chosen as the program", "choose-file {FIFO}\nclick Load File\nframes 2\nstate\n",
         ">{OUT} 2>&1", "STATE A=00"},
        {"a device chosen as the program", "choose-file /dev/zero\nclick Load File\nframes 2\nstate\n",
         ">{OUT} 2>&1", "STATE A=00"},
    };
    for (const ShellCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = *c.script ? c.script : NARRATING_SCRIPT;
        if (const std::size_t at = script.find("{FIFO}"); at != std::string::npos)
            script.replace(at, 6, fifo);
        folder.write("case.script", script);
        const std::string out = (folder / "out.txt").string();
        std::string redirects = c.redirects;
        if (const std::size_t at = redirects.find("{OUT}"); at != std::string::npos)
            redirects.replace(at, 5, out);
        const std::string command =
            "cd '" + folder.path().string() +
            "' && bash -c 'set -o pipefail; SDL_VIDEODRIVER=dummy timeout 60 \"" KESTRIN_APP
            "\" --script case.script " +
            redirects + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        if (*c.wantOutput) {
            EXPECT_NE(readFile(out).find(c.wantOutput), std::string::npos) << readFile(out);
        }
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
        ASSERT_TRUE(ui.gui().state.report.program.fileLoadError.has_value());
        EXPECT_EQ(ui.gui().state.report.program.fileLoadError->message,
                  "Cannot open the file: " + c.path + " (" + c.cause + ")");
        EXPECT_TRUE(ui.gui().state.report.program.fileLoaded);
        EXPECT_EQ(ui.gui().state.report.program.fileLines.at(0).text, "MVI A, 5");
    }
}

namespace {

// The real window with its settings under configHome, closed once it has drawn a few frames.
// Returns its standard error.
std::string runWindowWithSettings(const TempFolder& folder, const std::filesystem::path& configHome) {
    return runWindowIn(folder, configHome).err;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

// A settings file the window cannot read is reported once, with its cause, and left as it was;
// one it can read but holds nothing of use is simply written anew.
TEST(HostileWindow, SettingsFileProblemsAreReportedOnceAndTheFileIsKept) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& file)> make;
        const char* cause; // "" when nothing is wrong enough to report
    };
    const Case cases[] = {
        {"a folder", [](const std::filesystem::path& file) { std::filesystem::create_directories(file); },
         "Is a directory"},
        {"2 MB",
         [](const std::filesystem::path& file) {
             std::ofstream(file, std::ios::binary) << std::string(2 * 1024 * 1024, '#');
         },
         "File too large"},
        {"binary",
         [](const std::filesystem::path& file) {
             std::ofstream(file, std::ios::binary) << std::string("\x7f"
                                                                  "ELF\0\0\x01",
                                                                  7);
         },
         "not a text file"},
        {"text of no use",
         [](const std::filesystem::path& file) {
             std::ofstream(file, std::ios::binary) << "hello\n[Kestrin][Settings]\nZoom=banana\n";
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder("hostile_settings");
        const std::filesystem::path configHome = folder / "config";
        const std::filesystem::path file = configHome / "kestrin" / "imgui.ini";
        std::filesystem::create_directories(file.parent_path());
        c.make(file);
        const std::string before = std::filesystem::is_directory(file) ? "" : readFile(file);
        const std::string err = runWindowWithSettings(folder, configHome);
        if (*c.cause == '\0') {
            EXPECT_EQ(err.find("Settings could not"), std::string::npos) << err;
            EXPECT_NE(readFile(file).find("[Kestrin][Settings]"), std::string::npos);
            continue;
        }
        EXPECT_EQ(occurrences(err, "kestrin: Settings could not be read from " + file.string() + " (" +
                                       c.cause + "); the file is left as it is and not replaced."),
                  1u)
            << err;
        if (before.empty()) {
            EXPECT_TRUE(std::filesystem::is_directory(file));
        } else {
            EXPECT_EQ(readFile(file), before);
        }
    }
}

// Runs the window on a script in the folder under an address-space limit such as graders set,
// and returns its standard output.
std::string playUnderMemoryLimit(const TempFolder& folder, const std::string& script) {
    folder.write("case.script", script);
    const std::string command =
        "cd '" + folder.path().string() +
        "' && bash -c 'ulimit -v 200000; SDL_VIDEODRIVER=dummy timeout 120 \"" KESTRIN_APP
        "\" --script case.script >out.txt 2>/dev/null'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return readFile(folder / "out.txt");
}

// Under an address-space limit a program too large to load is a load error in the window: the
// window goes on, with the program it had and the editor's text. Millions of blank lines cost no
// memory worth the name.
TEST(HostileWindow, OutOfMemoryDuringALoadKeepsTheProgramAndTheEditorsText) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    const TempFolder folder("hostile_memory");
    std::string nops;
    for (int i = 0; i < 4'000'000; ++i)
        nops += "NOP\n";
    folder.write("big.asm", nops);
    std::string text =
        playUnderMemoryLimit(folder, "click Open Code Editor\nclick ##sourcecode\ntype mvi a, 7\\nhlt\\n\n"
                                     "click Assemble\nchoose-file big.asm\nclick Load File\nframes 2\n"
                                     "click Step\nstate\nclick Assemble\nstate\n");
    EXPECT_NE(text.find("STATE A=07 B=00 C=00 D=00 E=00 H=00 L=00 PC=0002"), std::string::npos) << text;
    EXPECT_NE(text.find("STATE A=00 B=00 C=00 D=00 E=00 H=00 L=00 PC=0000 SP=FFFF FLAGS=00 HALTED=0 STEPS=0"),
              std::string::npos);

    folder.write("blank.asm", std::string(15'000'000, '\n') + "MVI A, 9\nHLT\n");
    text =
        playUnderMemoryLimit(folder, "choose-file blank.asm\nclick Load File\nframes 2\nclick Step\nstate\n");
    EXPECT_NE(text.find("STATE A=09 B=00 C=00 D=00 E=00 H=00 L=00 PC=0002"), std::string::npos) << text;
}
