// Kestrin: an Intel 8085 simulator for learning assembly. `kestrin --script FILE` plays a script
// of user actions on the window, `kestrin --version` prints the version; other command-line
// arguments are ignored.
#include <csignal>
#include <cstring>
#include <iostream>

#include "app/application.h"
#include "app/script/script_player.h"

int main(int argc, char** argv) {
#ifndef _WIN32
    // A console whose reader is gone (kestrin | head) must not end the window and the student's
    // work with it: writes to it fail instead, and the window stops narrating there.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "kestrin " KESTRIN_VERSION "\n";
            return 0;
        }
        if (std::strcmp(argv[i], "--script") != 0) continue;
        if (i + 1 == argc) {
            std::cerr << "kestrin: --script needs a FILE\n";
            return 64;
        }
        return runScript(argv[i + 1]);
    }
    return runApplication();
}
