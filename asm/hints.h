#pragma once
// Hints: for the errors students meet most, one line that says what to change. They come from the
// failing line and the message, so the messages themselves stay as they are.

#include <map>
#include <string>

#include "asm/syntax.h"

// The hint for an error in a prepared line, starting with "hint: ", or "" when no known cause
// fits. labels: the labels the program defines.
std::string hintFor(const std::string& line, const std::string& message, Syntax syntax,
                    const std::map<std::string, std::uint16_t>& labels);
