#pragma once
// Hints: for the errors students meet most, one line that says what to change. They come from the
// failing line and the message, so the messages themselves stay as they are.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "asm/syntax.h"

// What a hint may look at besides the failing line: the labels the program defines and all its
// lines as written.
struct HintContext {
    Syntax syntax;
    const std::map<std::string, std::uint16_t>& labels;
    const std::vector<std::string>& lines;
    // The number the user sees for each line; empty for 1, 2, 3, ...
    const std::vector<std::size_t>& shownLineNumbers;
};

// The hint for an error in a prepared line, starting with "hint: ", or "" when no known cause
// fits.
std::string hintFor(const std::string& line, const std::string& message, const HintContext& context);
