#pragma once
// Input repeated in a message (a malformed line, an unknown option, a line that does not
// assemble) is cut, so that a 50 MB line does not become 50 MB of error output: its start, then
// how long it really was. The one cutter for every front end and the assembler.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t MAX_ECHOED_CHARACTERS = 200;

// The text itself up to MAX_ECHOED_CHARACTERS; a longer one cut there, then "... (N characters)".
inline std::string excerpt(std::string_view text) {
    if (text.size() <= MAX_ECHOED_CHARACTERS) return std::string(text);
    return std::string(text.substr(0, MAX_ECHOED_CHARACTERS)) + "... (" + std::to_string(text.size()) +
           " characters)";
}

// The start of a text that was too long to be read whole, of which only the first characters are
// known: cut as above, then "... (more than N characters)".
inline std::string excerptOfLonger(std::string_view start, std::size_t atLeast) {
    return std::string(start.substr(0, MAX_ECHOED_CHARACTERS)) + "... (more than " + std::to_string(atLeast) +
           " characters)";
}
