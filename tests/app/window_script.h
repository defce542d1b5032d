#pragma once
// The window program played on a script in a process of its own, headless under SDL's dummy
// driver, from the source folder (where the scripts' example paths lead): its exit status and the
// lines of its standard output that a test reads.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/stream_capture.h"
#include "tests/test_files.h"

struct ScriptedWindow {
    int status = -1; // -1: the program did not exit by itself
    std::vector<std::string> lines;
};

// arguments follow the script on the command line; the lines kept are those starting with one of
// prefixes ("STATE ", "MEMORY ", "LINK ").
inline ScriptedWindow playWindowScript(const std::string& script, const std::string& arguments,
                                       std::initializer_list<const char*> prefixes) {
    const std::string path = tempPath("window.script"), out = tempPath("window_script.out");
    std::ofstream(path) << script;
    const std::string command = "cd '" KESTRIN_SOURCE_DIR "' && SDL_VIDEODRIVER=dummy '" KESTRIN_APP
                                "' --script '" +
                                path + "' " + arguments + " >'" + out + "' 2>/dev/null";
    const int result = std::system(command.c_str());
    ScriptedWindow played;
    played.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    for (const std::string& line : StreamCapture::splitLines(readFile(out)))
        for (const char* prefix : prefixes)
            if (line.rfind(prefix, 0) == 0) played.lines.push_back(line);
    std::remove(path.c_str());
    std::remove(out.c_str());
    return played;
}
