#pragma once
// Input repeated in a message (a malformed line, an unknown option) is cut, so that a 50 MB line
// does not become 50 MB of error output: its start, then how long it really was.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t MAX_ECHOED_CHARACTERS = 200;

inline std::string excerpt(std::string_view text) {
    if (text.size() <= MAX_ECHOED_CHARACTERS) return std::string(text);
    return std::string(text.substr(0, MAX_ECHOED_CHARACTERS)) + "... (" + std::to_string(text.size()) +
           " characters)";
}
