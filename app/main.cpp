// Kestrin: an Intel 8085 simulator for learning assembly. `kestrin --script FILE` plays a script
// of user actions on the window, `kestrin --version` prints the version; other command-line
// arguments are ignored.
#include <cstring>
#include <iostream>

#include "app/application.h"
#include "app/script/script_player.h"

int main(int argc, char** argv) {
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
