// Kestrin: an Intel 8085 simulator for learning assembly. `kestrin PROGRAM` opens the window with
// the PROGRAM file loaded as Load File loads it (a desktop's "Open with", a file dropped on kestrin.exe);
// `kestrin --script FILE` plays a script of user actions on the window (`--script-timeout
// SECONDS` ends it when it runs longer), `kestrin --version` prints the version. Any other option
// is refused with the usage.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>

#include "app/application.h"
#include "app/script/script_player.h"
#include "app/script/script_text.h"
#include "log/console_log.h"
#include "log/excerpt.h"
#include "log/stream_check.h"

namespace {

constexpr int EXIT_USAGE = 64;
constexpr const char* USAGE = "usage: kestrin [PROGRAM] | kestrin --script FILE [--script-timeout SECONDS] "
                              "[PROGRAM] | kestrin --version";

int usageError(const std::string& text) {
    std::cerr << "kestrin: " << text << "\n";
    return EXIT_USAGE;
}

// A mistaken option or a second program is answered with the usage too.
int usageErrorWithUsage(const std::string& text) {
    std::cerr << "kestrin: " << text << "\n" << USAGE << "\n";
    return EXIT_USAGE;
}

#ifndef _WIN32
// Started with standard input, output or error closed (2>&-), the first file the window opens
// would take that number, and narration would be written into it (or a script read from it be
// closed under the player). Each missing one is opened on the null device instead. Returns
// whether standard output was missing.
bool openMissingStandardStreams() {
    bool outputMissing = false;
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        outputMissing = outputMissing || descriptor == 1;
        const int opened = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor) {
            ::dup2(opened, descriptor);
            ::close(opened);
        }
    }
    return outputMissing;
}
#endif

} // namespace

int main(int argc, char** argv) {
    bool outputMissing = false;
#ifndef _WIN32
    outputMissing = openMissingStandardStreams();
    // A console whose reader is gone (kestrin | head) must not end the window and the student's
    // work with it: writes to it fail instead, and the window stops narrating there.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Narration into a file or a pipe is written a block at a time, as kestrin-run writes it; on a
    // terminal line by line.
    console::adaptToStreams();
    std::optional<std::string> script;
    std::optional<double> timeLimit;
    std::optional<std::string> programFile;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A program whose name starts with a dash comes after "--" (kestrin -- -draft.asm).
        const bool option = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!option) {
            if (programFile)
                return usageErrorWithUsage("one PROGRAM at most, not also '" + excerpt(argument) + "'");
            programFile = argument;
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--version") {
            std::cout << "kestrin " KESTRIN_VERSION "\n";
            return 0;
        } else if (argument == "--script") {
            if (i + 1 == argc) return usageError("--script needs a FILE");
            script = argv[++i];
        } else if (argument == "--script-timeout") {
            if (i + 1 == argc) return usageError("--script-timeout needs a number of SECONDS");
            const std::string seconds = argv[++i];
            timeLimit = parseScriptTimeout(seconds);
            if (!timeLimit)
                return usageError(
                    "--script-timeout needs a number of seconds above 0 (at most a year), not '" +
                    excerpt(seconds) + "'");
        } else {
            return usageErrorWithUsage("unknown option '" + excerpt(argument) + "'");
        }
    }
    if (timeLimit && !script) return usageError("--script-timeout limits a script: give --script FILE too");
    // A script's STATE lines and narration would be lost without a word: it fails as kestrin-run
    // fails, before the window starts.
    if (script && outputMissing) {
        std::cerr << "kestrin: standard output could not be written" << causeText(EBADF) << std::endl;
        return 1;
    }
    if (script) return runScript(*script, timeLimit, programFile);
    return runApplication({}, programFile);
}
