#pragma once
// The untagged lines the machine narrates on standard output: "Executing Opcode: 3e",
// "Reading Memory[2000]: 3e", "Memory{2000} = 3e", "ADC B executed. A = 7". Internal to sim/.

#include <concepts>
#include <string>
#include <string_view>

#include "log/console_log.h"

namespace narration {

namespace detail {
// The one buffer the lines are built in, emptied; narration runs on one thread.
std::string& emptyLine();
// Ends the line, writes it and leaves standard output in hexadecimal, as every narrated number does.
void writeLine(std::string& line);

inline void append(std::string& line, std::string_view text) {
    line.append(text);
}
inline void append(std::string& line, std::unsigned_integral auto value) {
    console::appendHex(line, value);
}
} // namespace detail

// One line of texts and numbers in turn, the numbers in lower-case hexadecimal without prefix or
// leading zeros, built whole and handed to standard output once.
template <typename... Parts> void line(const Parts&... parts) {
    std::string& text = detail::emptyLine();
    (detail::append(text, parts), ...);
    detail::writeLine(text);
}

} // namespace narration
