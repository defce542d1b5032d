#include "asm/editor_lines.h"

#include "asm/ascii.h"
#include "asm/assembler.h"

std::vector<std::string> collectEditorLines(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        trim(line);
        if (line.empty()) continue;
        line = upperCaseAscii(std::move(line));
        if (line.front() == ';') continue;
        lines.push_back(std::move(line));
    }
    return lines;
}
