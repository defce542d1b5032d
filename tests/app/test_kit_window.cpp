// The trainer kit in the real window, driven by the example scripts of docs/examples/kit: a
// program keyed in on the pad and run with GO, kit programs loaded at the board's user RAM, keys
// read while a program runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

// The DISPLAY and MEMORY lines a script printed, and its status.
struct KitScriptRun {
    int status = -1;
    std::vector<std::string> lines;
};

KitScriptRun playExample(const std::string& script) {
    const std::string out = tempPath("kit_script_out.txt");
    const std::string command = "cd '" KESTRIN_SOURCE_DIR "' && SDL_VIDEODRIVER=dummy '" KESTRIN_APP
                                "' --script docs/examples/kit/" +
                                script + " >'" + out + "' 2>/dev/null";
    KitScriptRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (const std::string& line : StreamCapture::splitLines(readFile(out)))
        if (line.rfind("DISPLAY", 0) == 0 || line.rfind("MEMORY", 0) == 0) run.lines.push_back(line);
    std::remove(out.c_str());
    return run;
}

TEST(KitWindow, ExampleScriptsShowOnTheKitFace) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        // keyed in byte by byte, then GO 2000H EXEC: RST 1 shows PC and A on the display
        {"pad-program.script", {"MEMORY 2000: 3E 42 CD 6E 03 CF", "DISPLAY 2006 42"}},
        // loaded at the kit's user RAM; back in the monitor, the display shows where RST 1 left
        {"show-number.script", {"DISPLAY 200C 7F"}},
        // on the lab board, from 4200H
        {"counter.script", {"DISPLAY 421A 0A"}},
        {"read-key.script", {"DISPLAY 0002 0A", "DISPLAY 2016 11"}},
    };
    for (const auto& [script, lines] : cases) {
        const KitScriptRun run = playExample(script);
        EXPECT_EQ(run.status, 0) << script;
        EXPECT_EQ(run.lines, lines) << script;
    }
}

} // namespace
