#include "debug/watch.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

const std::vector<WatchedValue> WATCHED_VALUES = {
    {"A", 2},  {"B", 2},  {"C", 2},  {"D", 2}, {"E", 2}, {"H", 2},  {"L", 2}, {"BC", 4}, {"DE", 4},
    {"HL", 4}, {"SP", 4}, {"PC", 4}, {"S", 1}, {"Z", 1}, {"AC", 1}, {"P", 1}, {"CY", 1}};

namespace {

constexpr std::size_t FIRST_FLAG = 12; // S, then Z, AC, P, CY

struct KindWord {
    std::string_view word;
    Watchpoint::Kind kind;
    unsigned digits; // of the address or port
};
constexpr KindWord KIND_WORDS[] = {{"write", Watchpoint::Kind::WRITE, 4},
                                   {"read", Watchpoint::Kind::READ, 4},
                                   {"out", Watchpoint::Kind::OUT, 2},
                                   {"in", Watchpoint::Kind::IN, 2}};

std::string hexText(unsigned value, unsigned digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", static_cast<int>(digits), value);
    return text;
}

// Up to `digits` hex digits, with an optional H after them.
std::optional<std::uint16_t> hexNumber(std::string_view text, unsigned digits) {
    if (!text.empty() && (text.back() == 'H' || text.back() == 'h')) text.remove_suffix(1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || text.size() > digits || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

ParsedWatchpoint parseCondition(std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::string name = upper(text.substr(0, equals));
    for (std::size_t i = 0; i < WATCHED_VALUES.size(); ++i) {
        if (WATCHED_VALUES[i].name != name) continue;
        const unsigned digits = WATCHED_VALUES[i].digits;
        const auto value = hexNumber(text.substr(equals + 1), digits);
        if (!value || (digits == 1 && *value > 1))
            return {std::nullopt, name + (digits == 1 ? " is a flag: " + name + "=0 or " + name + "=1"
                                                      : " takes " + std::to_string(digits) + " hex digits")};
        Watchpoint watchpoint;
        watchpoint.kind = Watchpoint::Kind::CONDITION;
        watchpoint.target = i;
        watchpoint.value = *value;
        return {watchpoint, ""};
    }
    return {std::nullopt, "names no register, pair or flag (A-L, BC, DE, HL, SP, PC, S, Z, AC, P, CY)"};
}

// The value a condition compares, in the registers given.
std::uint16_t watchedValue(std::size_t target, const RegisterValues& r, const std::uint8_t (&flagBits)[5]) {
    const auto pair = [](std::uint8_t high, std::uint8_t low) {
        return static_cast<std::uint16_t>(high << 8 | low);
    };
    const std::uint16_t values[] = {
        r.a, r.b, r.c, r.d, r.e, r.h, r.l, pair(r.b, r.c), pair(r.d, r.e), pair(r.h, r.l), r.sp, r.pc};
    if (target < FIRST_FLAG) return values[target];
    return (r.flags & flagBits[target - FIRST_FLAG]) != 0 ? 1 : 0;
}

bool inRange(const Watchpoint& w, std::uint16_t at) {
    return at >= w.first && at <= w.last;
}

} // namespace

std::string Watchpoint::text() const {
    if (kind == Kind::CONDITION) {
        const WatchedValue& watched = WATCHED_VALUES[target];
        return std::string(watched.name) + "=" + hexText(value, watched.digits);
    }
    for (const KindWord& word : KIND_WORDS) {
        if (word.kind != kind) continue;
        std::string text = std::string(word.word) + ":" + hexText(first, word.digits);
        if (last != first) text += "-" + hexText(last, word.digits);
        return text;
    }
    return "";
}

ParsedWatchpoint parseWatchpoint(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        if (text.find('=') == std::string_view::npos)
            return {std::nullopt, "is KIND:WHERE (write:2050, read:2000-20FF, out:01, in:02) or a condition "
                                  "(B=00, HL=2050, Z=1)"};
        return parseCondition(text);
    }
    const std::string kindWord = [&] {
        std::string word(text.substr(0, colon));
        for (char& c : word)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return word;
    }();
    for (const KindWord& word : KIND_WORDS) {
        if (word.word != kindWord) continue;
        const std::string_view where = text.substr(colon + 1);
        const std::size_t dash = where.find('-');
        const auto first = hexNumber(where.substr(0, dash), word.digits);
        const auto last =
            dash == std::string_view::npos ? first : hexNumber(where.substr(dash + 1), word.digits);
        const bool port = word.digits == 2;
        if (!first || !last)
            return {std::nullopt, std::string(word.word) + (port ? " takes a port of two hex digits (out:01)"
                                                                 : " takes an address or range in hex "
                                                                   "(write:2050, write:2000-20FF)")};
        if (*last < *first) return {std::nullopt, "the range ends before it starts"};
        Watchpoint watchpoint;
        watchpoint.kind = word.kind;
        watchpoint.first = *first;
        watchpoint.last = *last;
        return {watchpoint, ""};
    }
    return {std::nullopt, "watches write, read, out or in, not '" + std::string(text.substr(0, colon)) + "'"};
}

std::string WatchHit::line() const {
    const bool wide =
        watchpoint.kind == Watchpoint::Kind::CONDITION && WATCHED_VALUES[watchpoint.target].digits == 4;
    std::string what = watchpoint.text();
    if (watchpoint.kind != Watchpoint::Kind::CONDITION && watchpoint.first != watchpoint.last) {
        const unsigned digits =
            watchpoint.kind == Watchpoint::Kind::WRITE || watchpoint.kind == Watchpoint::Kind::READ ? 4 : 2;
        what = what.substr(0, what.find(':') + 1) + hexText(where, digits);
    }
    return "WATCH " + what + " VALUE=" + hexText(value, wide ? 4 : 2) + " PC=" + hexText(pc, 4);
}

std::string WatchHit::sentence() const {
    const std::string by = " by the instruction at " + hexText(pc, 4);
    switch (watchpoint.kind) {
    case Watchpoint::Kind::WRITE:
        return "write to " + hexText(where, 4) + " (" + hexText(value, 2) + ")" + by;
    case Watchpoint::Kind::READ: return "read of " + hexText(where, 4) + " (" + hexText(value, 2) + ")" + by;
    case Watchpoint::Kind::OUT:
        return "OUT to port " + hexText(where, 2) + " (" + hexText(value, 2) + ")" + by;
    case Watchpoint::Kind::IN:
        return "IN from port " + hexText(where, 2) + " (" + hexText(value, 2) + ")" + by;
    case Watchpoint::Kind::CONDITION: return watchpoint.text() + " now," + by;
    }
    return "";
}

void Watchlist::add(const Watchpoint& watchpoint) {
    if (!contains(watchpoint)) watchpoints.push_back(watchpoint);
}

void Watchlist::remove(std::size_t index) {
    if (index < watchpoints.size())
        watchpoints.erase(watchpoints.begin() + static_cast<std::ptrdiff_t>(index));
}

bool Watchlist::contains(const Watchpoint& watchpoint) const {
    return std::find(watchpoints.begin(), watchpoints.end(), watchpoint) != watchpoints.end();
}

std::optional<WatchHit> Watchlist::check(const WatchedStep& step, const std::uint8_t (&flagBits)[5]) const {
    for (const Watchpoint& w : watchpoints) {
        switch (w.kind) {
        case Watchpoint::Kind::WRITE:
            for (std::size_t i = 0; i < step.writeCount; ++i)
                if (inRange(w, step.writes[i].address))
                    return WatchHit{w, step.writes[i].address, step.writes[i].value, step.pc};
            break;
        case Watchpoint::Kind::READ:
            for (std::size_t i = 0; i < step.readCount; ++i)
                if (inRange(w, step.reads[i].address))
                    return WatchHit{w, step.reads[i].address, step.reads[i].value, step.pc};
            break;
        case Watchpoint::Kind::OUT:
        case Watchpoint::Kind::IN:
            if ((w.kind == Watchpoint::Kind::OUT ? step.portOut : step.portIn) && inRange(w, step.port))
                return WatchHit{w, step.port, step.portValue, step.pc};
            break;
        case Watchpoint::Kind::CONDITION: {
            const std::uint16_t now = watchedValue(w.target, step.after, flagBits);
            if (now == w.value && watchedValue(w.target, step.before, flagBits) != w.value)
                return WatchHit{w, now, now, step.pc};
            break;
        }
        }
    }
    return std::nullopt;
}
