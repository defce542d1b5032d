#include "sim/narration.h"

#include <iostream>

namespace narration::detail {

std::string& emptyLine() {
    static std::string line;
    line.clear();
    return line;
}

void writeLine(std::string& line) {
    line += '\n';
    console::writeOut(line);
    std::cout.setf(std::ios::hex, std::ios::basefield);
}

} // namespace narration::detail
