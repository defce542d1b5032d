// kestrin --script, the real program under SDL's dummy driver: README's walk-through played to
// its end, and every way a script line can fail, reported with its number and text.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

struct ProgramRun {
    int status = -1;
    std::vector<std::string> output; // the STATE, MEMORY and PORTS lines of standard output
    std::vector<std::string> errors;
};

// Runs the window program with these arguments from the source folder, headless unless the
// environment says otherwise.
ProgramRun runKestrin(const std::string& arguments,
                      const std::string& environment = "SDL_VIDEODRIVER=dummy") {
    const std::string out = tempPath("script_out.txt"), err = tempPath("script_err.txt");
    const std::string command = "cd '" KESTRIN_SOURCE_DIR "' && " + environment + " '" KESTRIN_APP "' " +
                                arguments + " >'" + out + "' 2>'" + err + "'";
    ProgramRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (const std::string& line : StreamCapture::splitLines(readFile(out)))
        if (line.rfind("STATE ", 0) == 0 || line.rfind("MEMORY ", 0) == 0 || line.rfind("PORTS", 0) == 0)
            run.output.push_back(line);
    run.errors = StreamCapture::splitLines(readFile(err));
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

ProgramRun playScript(const std::string& script) {
    const std::string path = tempPath("test.script");
    std::ofstream(path) << script;
    ProgramRun run = runKestrin("--script '" + path + "'");
    std::remove(path.c_str());
    return run;
}

const std::vector<std::string> WALK_THROUGH_OUTPUT{
    "MEMORY 0000: 3E 05 06 07 80 32 00 20 76",
    "STATE A=05 B=00 C=00 D=00 E=00 H=00 L=00 PC=0002 SP=FFFF FLAGS=00 HALTED=0 STEPS=1",
    "STATE A=0C B=07 C=00 D=00 E=00 H=00 L=00 PC=0009 SP=FFFF FLAGS=08 HALTED=1 STEPS=5",
    "MEMORY 2000: 0C",
    // the typo changed nothing
    "STATE A=0C B=07 C=00 D=00 E=00 H=00 L=00 PC=0009 SP=FFFF FLAGS=08 HALTED=1 STEPS=5",
    "STATE A=0E B=09 C=00 D=00 E=00 H=00 L=00 PC=0006 SP=FFFF FLAGS=00 HALTED=1 STEPS=4",
    "STATE A=00 B=00 C=00 D=00 E=00 H=00 L=00 PC=0000 SP=FFFF FLAGS=00 HALTED=0 STEPS=0",
    // the file's program ends as kestrin-run's does
    "STATE A=2A B=07 C=00 D=00 E=00 H=00 L=00 PC=000F SP=FFFF FLAGS=28 HALTED=1 STEPS=23",
    "STATE A=00 B=00 C=00 D=00 E=00 H=00 L=00 PC=0000 SP=FFFF FLAGS=00 HALTED=0 STEPS=0",
};

TEST(Script, ReadmeWalkThroughPlaysToItsEnd) {
    const ProgramRun run = runKestrin("--script docs/first-program.script");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, WALK_THROUGH_OUTPUT);
    // The assembler's own report of the typo (some narration shares standard error, unended).
    EXPECT_TRUE(std::any_of(run.errors.begin(), run.errors.end(), [](const std::string& line) {
        return line.ends_with("Error in line: MVI Q, 7");
    }));
}

// On a real display the GUI library reads the system pointer, so a scripted click must move it:
// under Xvfb (an X server without a screen) the walk-through plays as it does without a display.
TEST(Script, WalkThroughPlaysOnARealDisplay) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb here";
    const std::string display = ":" + std::to_string(50 + getpid() % 200);
    const pid_t server = fork();
    if (server == 0) {
        std::freopen("/dev/null", "w", stderr);
        execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    for (int tries = 0; tries < 100 && !std::filesystem::exists(socket); ++tries)
        usleep(50'000);
    if (!std::filesystem::exists(socket)) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        GTEST_SKIP() << "Xvfb did not start on " << display;
    }
    const TempFolder config("script_x11");
    // The X11 and D-Bus libraries keep some memory for the life of the process, which the leak
    // checker of a sanitizer build would report as Kestrin's; memory errors are still checked.
    const ProgramRun run =
        runKestrin("--script docs/first-program.script",
                   "DISPLAY=" + display + " SDL_VIDEODRIVER=x11 XDG_CONFIG_HOME='" + config.path().string() +
                       "' ASAN_OPTIONS=detect_leaks=0:abort_on_error=1");
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, WALK_THROUGH_OUTPUT);
}

// README's debugging walk-through, without its screenshot: stopped at the breakpoint twice, one
// Step, Step Back (which changes nothing until the simulator keeps its journal), Run to here.
TEST(Script, DebuggingWalkThroughPlaysToItsEnd) {
    std::string script;
    for (const std::string& line :
         StreamCapture::splitLines(readFile(KESTRIN_SOURCE_DIR "/docs/debugger.script")))
        if (line.rfind("shot ", 0) != 0) script += line + "\n";
    const ProgramRun run = playScript(script);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.output.size(), 6u);
    EXPECT_EQ(run.output[0],
              "STATE A=03 B=03 C=00 D=00 E=00 H=00 L=00 PC=000A SP=3000 FLAGS=08 HALTED=0 STEPS=6");
    EXPECT_EQ(run.output[1],
              "STATE A=05 B=02 C=00 D=00 E=00 H=00 L=00 PC=000A SP=3000 FLAGS=08 HALTED=0 STEPS=11");
    EXPECT_EQ(run.output[2],
              "STATE A=05 B=01 C=00 D=00 E=00 H=00 L=00 PC=000B SP=3000 FLAGS=00 HALTED=0 STEPS=12");
    EXPECT_TRUE(run.output[3] == run.output[1] || run.output[3] == run.output[2]) << run.output[3];
    EXPECT_EQ(run.output[5], "MEMORY 2000: 06");
}

TEST(Script, FailingLineIsReportedWithItsNumberAndText) {
    struct Case {
        const char* script;
        const char* line;   // the first line on standard error
        const char* reason; // the second
    };
    const Case cases[] = {
        {"click Nowhere\n", "script line 1: click Nowhere", "no widget labelled \"Nowhere\""},
        {"# editor closed\n\nclick ##sourcecode\n", "script line 3: click ##sourcecode",
         "no widget labelled \"##sourcecode\""},
        {"type hello\n", "script line 1: type hello", "no text field has the keyboard focus"},
        {"key Ctrl+Nope\n", "script line 1: key Ctrl+Nope", "no key named \"Nope\""},
        {"fly away\n", "script line 1: fly away", "unknown command \"fly\""},
        {"until-halted 5\n", "script line 1: until-halted 5", "the machine has not halted after 5 frames"},
        {"frames -1\n", "script line 1: frames -1",
         "the number of frames must be a whole number from 0 to 1000000, not \"-1\""},
        {"memory 10000 1\n", "script line 1: memory 10000 1",
         "ADDR must be hexadecimal from 0 to 65535, not \"10000\""},
        {"memory 0\n", "script line 1: memory 0", "COUNT must be a whole number from 1 to 65536, not \"\""},
        {"click\n", "script line 1: click", "click needs an argument"},
        // The lab bench's commands.
        {"interrupt 7.5\n", "script line 1: interrupt 7.5",
         "interrupt lines need the Intel 8085 rules (click ##rules-intel first)"},
        {"click ##rules-intel\ninterrupt 8.5\n", "script line 2: interrupt 8.5",
         "LINE must be trap, 7.5, 6.5, 5.5 or intr, not \"8.5\""},
        {"in 81\n", "script line 1: in 81", "VALUE must be hexadecimal from 0 to 255, not \"\""},
        {"in 100 00\n", "script line 1: in 100 00", "PORT must be hexadecimal from 0 to 255, not \"100\""},
        {"sid on\n", "script line 1: sid on", "sid takes 0 or 1, not \"on\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const ProgramRun run = playScript(c.script);
        EXPECT_EQ(run.status, 1);
        ASSERT_GE(run.errors.size(), 2u);
        EXPECT_EQ(run.errors[0], c.line);
        EXPECT_EQ(run.errors[1], c.reason);
    }
}

// README's lab bench: the counter on port 01H's LEDs, reset by the RST 7.5 key mid-count, plays to
// its HLT; then the switches, SID and the PORTS line on a program of its own.
TEST(Script, LabBenchCommands) {
    std::string script;
    for (const std::string& line :
         StreamCapture::splitLines(readFile(KESTRIN_SOURCE_DIR "/docs/lab-counter.script")))
        if (line.rfind("shot ", 0) != 0) script += line + "\n";
    script += "click Reset\n"
              "ports\n"
              "click Open Code Editor\n"
              "click ##sourcecode\n"
              "type rim\\nmov b, a\\nin 81h\\nout 02h\\nhlt\\n\n"
              "click Assemble\n"
              "in 81 5A\n"
              "sid 1\n"
              "click Execute All\n"
              "until-halted 10\n"
              "ports\n"
              "state\n";
    const ProgramRun run = playScript(script);
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> expected{
        "PORTS 01=08",
        "STATE A=08 B=00 C=00 D=00 E=00 H=00 L=00 PC=0112 SP=2000 FLAGS=57 HALTED=0 STEPS=429",
        "PORTS 01=0F",
        "STATE A=10 B=10 C=00 D=00 E=00 H=00 L=00 PC=011A SP=2000 FLAGS=56 HALTED=1 STEPS=1139",
        "PORTS", // Reset: no port written
        "PORTS 02=5A",
        // RIM read SID high (bit 7), IE off (Reset cleared the counter's EI), no mask; IN the switches
        "STATE A=5A B=80 C=00 D=00 E=00 H=00 L=00 PC=0007 SP=FFFF FLAGS=02 HALTED=1 STEPS=5",
    };
    EXPECT_EQ(run.output, expected);
}

TEST(Script, ScreenshotMemoryAndAFileChosenWithoutADialog) {
    const std::string shot = tempPath("script_shot.bmp"), program = tempPath("script_program.asm");
    std::ofstream(program) << "LXI H, 3000H\nMVI M, 0AAH\nINX H\nMVI M, 55H\nHLT\n";
    const ProgramRun run =
        playScript("choose-file " + program + "\nclick Load File\nclick Play\nuntil-halted 20\n" +
                   "memory 2FFF 4\nshot " + shot + "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, std::vector<std::string>{"MEMORY 2FFF: 00 AA 55 00"});
    EXPECT_EQ(readFile(shot).substr(0, 2), "BM");
    EXPECT_GT(std::filesystem::file_size(shot), 1280u * 720u);
    std::remove(shot.c_str());
    std::remove(program.c_str());
}

// choose-file and save-as answer whichever dialog comes next: here the Memory View's. Memory is
// saved, cleared and loaded back.
TEST(Script, ChooseFileAndSaveAsAnswerTheMemoryFileDialogs) {
    const std::string program = tempPath("script_memory.asm"), saved = tempPath("script_memory.csv");
    std::ofstream(program) << "MVI A, 5\nSTA 2000H\nHLT\n";
    std::remove(saved.c_str());
    const ProgramRun run = playScript("choose-file " + program +
                                      "\nclick Load File\nclick Play\nuntil-halted 20\nsave-as " + saved +
                                      "\nclick Save Memory...\nclick Clear Memory\nclick Clear all 64 KB\n"
                                      "memory 2000 1\nchoose-file " +
                                      saved + "\nclick Load Memory...\nmemory 2000 1\n");
    EXPECT_EQ(run.status, 0) << (run.errors.empty() ? "" : run.errors.back());
    EXPECT_EQ(run.output, (std::vector<std::string>{"MEMORY 2000: 00", "MEMORY 2000: 05"}));
    std::remove(program.c_str());
    std::remove(saved.c_str());
}

// choose-file and save-as without a path cancel the next dialog: the program stays loaded and
// nothing is written.
TEST(Script, ChooseFileAndSaveAsWithoutAPathCancel) {
    const std::string program = tempPath("script_cancel.asm");
    std::ofstream(program) << "MVI A, 5\nHLT\n";
    const ProgramRun run = playScript("choose-file " + program +
                                      "\nclick Load File\nchoose-file\nclick Load File\nclick Step\n"
                                      "click Open Code Editor\nsave-as\nclick Save\nstate\n");
    EXPECT_EQ(run.status, 0) << (run.errors.empty() ? "" : run.errors.back());
    ASSERT_EQ(run.output.size(), 1u);
    EXPECT_EQ(run.output[0].substr(0, 11), "STATE A=05 ");
    EXPECT_NE(run.output[0].find("PC=0002"), std::string::npos) << run.output[0];
    std::remove(program.c_str());
}

TEST(Script, ScriptThatCannotBeReadOrIsMissing) {
    const ProgramRun missing = runKestrin("--script /no/such/script");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.errors, (std::vector<std::string>{"kestrin: cannot read the script /no/such/script",
                                                        "No such file or directory"}));
    const ProgramRun usage = runKestrin("--script");
    EXPECT_EQ(usage.status, 64);
    EXPECT_EQ(usage.errors, std::vector<std::string>{"kestrin: --script needs a FILE"});
}

} // namespace
