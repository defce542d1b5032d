// The lines the first pass read, kept for the second (asm/source_expansion.h).
#include <algorithm>

#include "asm/extended_syntax.h"
#include "asm/source_expansion.h"

void ExpandedLines::extend(bool isKept, std::size_t from) {
    if (!runs.empty() && runs.back().isKept == isKept && runs.back().from + runs.back().length == from)
        ++runs.back().length;
    else
        runs.push_back({count, from, 1, isKept});
    ++count;
}

void ExpandedLines::push(ExpandedLine line) {
    if (line.programIndex != NOT_IN_A_LINE) return extend(false, line.programIndex);
    extend(true, kept.size());
    kept.push_back(std::move(line));
}

ExpandedLine ExpandedLines::operator[](std::size_t index) const {
    const auto after =
        std::upper_bound(runs.begin(), runs.end(), index,
                         [](std::size_t wanted, const Run& run) { return wanted < run.begin; });
    const Run& run = *(after - 1);
    const std::size_t at = run.from + (index - run.begin);
    if (run.isKept) return kept[at];
    ExpandedLine line;
    line.source = program[at];
    line.text = prepareExtendedLine(line.source);
    line.shownNumber = line.fileLine = options.shownNumber(at);
    line.programIndex = at;
    return line;
}
