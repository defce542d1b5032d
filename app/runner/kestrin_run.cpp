// kestrin-run: assembles and runs an 8085 program without a window.
#include <iostream>

#include "sim/kestrin.h"

int main() {
    std::cerr << "kestrin-run: not built yet" << std::endl;
    return 64;
}
