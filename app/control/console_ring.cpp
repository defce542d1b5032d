#include "app/control/console_ring.h"

#include <algorithm>
#include <cctype>

void ConsoleRing::write(std::string_view text) {
    for (std::size_t newline; (newline = text.find('\n')) != std::string_view::npos;
         text.remove_prefix(newline + 1)) {
        partial.append(text.substr(0, newline));
        endLine();
    }
    partial.append(text);
}

// Once full, the oldest line's string takes the new text, keeping its allocation.
void ConsoleRing::endLine() {
    ++completed;
    if (lines.size() < CAPACITY) {
        lines.push_back({std::move(partial), group});
        partial.clear();
        return;
    }
    Line& reused = lines[oldest];
    reused.text.swap(partial);
    reused.group = group;
    partial.clear();
    oldest = (oldest + 1) % CAPACITY;
}

void ConsoleRing::beginGroup(bool instruction) {
    ++group;
    instructionGroup = instruction ? group : 0;
}

void ConsoleRing::clear() {
    lines.clear();
    oldest = 0;
    partial.clear();
    instructionGroup = 0;
}

void ConsoleRing::tap(std::string_view text, bool, void* context) {
    static_cast<ConsoleRing*>(context)->write(text);
}

bool containsIgnoringCase(std::string_view text, std::string_view wanted) {
    const auto same = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    };
    return std::search(text.begin(), text.end(), wanted.begin(), wanted.end(), same) != text.end();
}
