#pragma once
// Watchpoints: the run stops when the program writes or reads a memory address or range, writes
// or reads a port, or when a register, register pair or flag comes to equal a value. Each is
// written the same way on kestrin-run's command line and in the window's Watch list:
//
//   write:2000-20FF  write:2050  read:2050  out:01  in:02  B=00  HL=2050  Z=1
//
// Addresses are four hex digits or fewer, ports and 8-bit values two or fewer, flags 0 or 1.
// Reads are the program's data reads (MOV A,M, LDA, POP, ...), not its instruction fetches. A
// condition stops the run on the instruction that makes it hold, not while it goes on holding.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debug/watch_step.h"

struct Watchpoint {
    enum class Kind { WRITE, READ, OUT, IN, CONDITION };
    Kind kind = Kind::WRITE;
    std::uint16_t first = 0, last = 0; // the address range, or the port (first == last)
    // CONDITION: what is compared (an index into WATCHED_VALUES) and the value it must equal.
    std::size_t target = 0;
    std::uint16_t value = 0;

    // The text it is written as: "write:2000-20FF", "out:01", "B=00".
    std::string text() const;
    bool operator==(const Watchpoint&) const = default;
};

// What a condition may compare: registers, pairs and flags, with how wide a value they hold.
struct WatchedValue {
    std::string_view name;
    unsigned digits; // 2 (a register), 4 (a pair), 1 (a flag: 0 or 1)
};
extern const std::vector<WatchedValue> WATCHED_VALUES;

// The watchpoint the text writes, or why it is not one (the error names what is expected).
struct ParsedWatchpoint {
    std::optional<Watchpoint> watchpoint;
    std::string error;
};
ParsedWatchpoint parseWatchpoint(std::string_view text);

// One watchpoint hit: which, where (address, port or the condition's value), the value, and the
// instruction that did it.
struct WatchHit {
    Watchpoint watchpoint;
    std::uint16_t where = 0;
    std::uint16_t value = 0;
    std::uint16_t pc = 0;
    // kestrin-run's line: "WATCH write:2050 VALUE=3C PC=0007", "WATCH B=00 VALUE=00 PC=000A".
    std::string line() const;
    // The window's words: "write to 2050 (3C) by the instruction at 0007".
    std::string sentence() const;
};

class Watchlist {
  public:
    void add(const Watchpoint& watchpoint);
    void remove(std::size_t index);
    void clear() { watchpoints.clear(); }
    const std::vector<Watchpoint>& all() const { return watchpoints; }
    bool empty() const { return watchpoints.empty(); }
    bool contains(const Watchpoint& watchpoint) const;

    // The first watchpoint the step hit, in the list's order, or none. flagBits: the flags' places
    // in the flags byte (S, Z, AC, P, CY) under the rules in use.
    std::optional<WatchHit> check(const WatchedStep& step, const std::uint8_t (&flagBits)[5]) const;

  private:
    std::vector<Watchpoint> watchpoints;
};
