// Kestrin: an Intel 8085 simulator for learning assembly. `kestrin --script FILE` plays a script
// of user actions on the window, `kestrin --version` prints the version; other command-line
// arguments are ignored.
#include <cstring>
#include <iostream>

#include "app/application.h"
#include "app/script/script_player.h"
#include "log/console_log.h"

int main(int argc, char** argv) {
    // Narration into a file or a pipe is written a block at a time, as kestrin-run writes it; on a
    // terminal line by line.
    console::adaptToStreams();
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
