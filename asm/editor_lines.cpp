#include "asm/editor_lines.h"

#include <algorithm>

#include "asm/ascii.h"
#include "asm/assembler.h"

std::vector<std::string> collectEditorLines(std::string_view text, Syntax syntax) {
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        trim(line);
        if (line.empty()) continue;
        if (syntax == Syntax::STANDARD) line = upperCaseAscii(std::move(line));
        if (line.front() == ';') continue;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::optional<std::string> nulByteError(std::string_view text) {
    const auto nul = text.find('\0');
    if (nul == std::string_view::npos) return std::nullopt;
    const auto lineStart = text.rfind('\n', nul);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + nul, '\n'));
    const std::size_t column = lineStart == std::string_view::npos ? nul + 1 : nul - lineStart;
    return "NUL byte at line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Each text line is collected on its own so that every kept line knows its number.
NumberedLines collectNumberedEditorLines(std::string_view text, Syntax syntax) {
    text = text.substr(0, text.find('\0'));
    NumberedLines result;
    std::size_t number = 0;
    for (std::size_t begin = 0; begin <= text.size();) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        ++number;
        for (std::string& line : collectEditorLines(text.substr(begin, end - begin), syntax)) {
            result.lines.push_back(std::move(line));
            result.numbers.push_back(number);
        }
        begin = end + 1;
    }
    result.total = number;
    return result;
}
