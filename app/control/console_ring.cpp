#include "app/control/console_ring.h"

#include <algorithm>
#include <cctype>

void ConsoleRing::write(std::string_view text) {
    uncut.append(text);
    if (uncut.size() > MOST_UNCUT_BYTES) cutIntoLines();
}

// A group that wrote nothing before the next began leaves no mark: the next takes its place.
void ConsoleRing::beginGroup(bool instruction) {
    ++group;
    instructionGroup = instruction ? group : 0;
    if (groupStarts.empty() && uncut.empty())
        uncutGroup = group;
    else if (!groupStarts.empty() && groupStarts.back().offset == uncut.size())
        groupStarts.back().group = group;
    else
        groupStarts.push_back({uncut.size(), group});
}

void ConsoleRing::clear() {
    oldest = 0;
    count = 0;
    uncut.clear();
    groupStarts.clear();
    uncutGroup = group;
    instructionGroup = 0;
}

void ConsoleRing::cutIntoLines() const {
    const std::string_view text = uncut;
    const std::size_t lastNewline = text.rfind('\n');
    if (lastNewline == std::string_view::npos) return;
    const std::size_t end = lastNewline + 1;
    // Where the last CAPACITY whole lines begin: the lines before them would only pass through
    // the ring, so they are counted and not kept.
    std::size_t first = end;
    for (std::size_t found = 0; found < CAPACITY && first > 0; ++found) {
        const std::size_t before = first >= 2 ? text.rfind('\n', first - 2) : std::string_view::npos;
        first = before == std::string_view::npos ? 0 : before + 1;
    }
    for (std::size_t newline = text.find('\n'); newline < first; newline = text.find('\n', newline + 1))
        ++completed;
    // A line belongs to the group under way when its end of line was written.
    std::size_t nextStart = 0;
    std::uint64_t lineGroup = uncutGroup;
    const auto groupAt = [&](std::size_t offset) {
        for (; nextStart < groupStarts.size() && groupStarts[nextStart].offset <= offset; ++nextStart)
            lineGroup = groupStarts[nextStart].group;
        return lineGroup;
    };
    for (std::size_t start = first; start < end;) {
        const std::size_t newline = text.find('\n', start);
        keep(text.substr(start, newline - start), groupAt(newline));
        start = newline + 1;
    }
    uncutGroup = groupAt(end);
    groupStarts.erase(groupStarts.begin(), groupStarts.begin() + static_cast<std::ptrdiff_t>(nextStart));
    for (GroupStart& start : groupStarts)
        start.offset -= end;
    uncut.erase(0, end);
}

// Once full, the oldest line's string takes the new text, keeping its allocation.
void ConsoleRing::keep(std::string_view text, std::uint64_t lineGroup) const {
    ++completed;
    if (count < CAPACITY) {
        if (count == lines.size()) lines.emplace_back();
        Line& added = lines[count++];
        added.text.assign(text);
        added.group = lineGroup;
        return;
    }
    Line& reused = lines[oldest];
    reused.text.assign(text);
    reused.group = lineGroup;
    oldest = (oldest + 1) % CAPACITY;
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
