#include "app/script/script_text.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "log/excerpt.h"

namespace {

constexpr double MOST_SECONDS = 365.0 * 24 * 60 * 60;
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

} // namespace

bool ScriptReader::fill() {
    if (ended) return false;
    position = 0;
    filled = std::min(input(buffer.data(), buffer.size()), buffer.size());
    ended = filled == 0;
    return !ended;
}

// The line grows only up to the bound (and one carriage return), however long the line in the
// file is.
bool ScriptReader::readLine() {
    line.clear();
    bool started = false;
    for (;;) {
        if (position == filled && !fill()) break;
        if (!started) {
            started = true;
            ++number;
        }
        const char* begin = buffer.data() + position;
        const char* end = buffer.data() + filled;
        const char* feed = std::find(begin, end, '\n');
        const std::size_t length = static_cast<std::size_t>(feed - begin);
        const std::size_t room = MAX_SCRIPT_LINE + 1 - line.size();
        if (length > room) {
            line.append(begin, room);
            throw ScriptError("the line is longer than " + std::to_string(MAX_SCRIPT_LINE) +
                              " characters (a script line holds at most 64 KB)");
        }
        line.append(begin, length);
        position += length;
        if (feed != end) {
            ++position;
            break;
        }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > MAX_SCRIPT_LINE)
        throw ScriptError("the line is longer than " + std::to_string(MAX_SCRIPT_LINE) +
                          " characters (a script line holds at most 64 KB)");
    return started;
}

std::optional<ScriptLine> ScriptReader::next() {
    while (readLine()) {
        // A UTF-8 byte-order mark, as some Windows editors put at a text's start, is no command.
        if (number == 1 && line.starts_with(UTF8_BYTE_ORDER_MARK)) line.erase(0, UTF8_BYTE_ORDER_MARK.size());
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        return ScriptLine{number, line, line.substr(first)};
    }
    return std::nullopt;
}

ScriptCommand splitCommand(const std::string& command) {
    const std::size_t space = command.find(' ');
    if (space == std::string::npos) return {command, ""};
    return {command.substr(0, space), command.substr(space + 1)};
}

unsigned long parseNumber(const std::string& text, int base, unsigned long minimum, unsigned long maximum,
                          const char* what) {
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < minimum ||
        value > maximum)
        throw ScriptError(std::string(what) + " must be " + (base == 16 ? "hexadecimal" : "a whole number") +
                          " from " + std::to_string(minimum) + " to " + std::to_string(maximum) + ", not \"" +
                          excerpt(text) + "\"");
    return value;
}

std::string unescape(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            result += text[i];
            continue;
        }
        const char next = text[++i];
        result += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return result;
}

MemoryRange parseMemoryRange(const std::string& argument) {
    const std::size_t gap = argument.find(' ');
    MemoryRange range;
    range.address = static_cast<std::uint16_t>(parseNumber(argument.substr(0, gap), 16, 0, 0xFFFF, "ADDR"));
    const std::string count = gap == std::string::npos ? "" : argument.substr(gap + 1);
    range.count = parseNumber(count, 10, 1, 65536, "COUNT");
    return range;
}

std::optional<double> parseSeconds(const std::string& text) {
    double whole = 0, fraction = 0, scale = 1;
    bool digits = false, point = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (point)
                fraction += (c - '0') * (scale /= 10);
            else
                whole = whole * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    return whole + fraction;
}

std::optional<double> parseScriptTimeout(const std::string& text) {
    const std::optional<double> seconds = parseSeconds(text);
    if (!seconds || *seconds <= 0 || *seconds > MOST_SECONDS) return std::nullopt;
    return seconds;
}
