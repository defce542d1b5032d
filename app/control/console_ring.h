#pragma once
// The Console panel's store: the last lines of the narration, as the console shows them, in a ring
// that reuses its strings once full. Each line remembers the group it was written in, so that the
// lines of the instruction just executed can be told from the rest.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ConsoleRing {
  public:
    static constexpr std::size_t CAPACITY = 10000;

    struct Line {
        std::string text;
        std::uint64_t group = 0;
    };

    // Narration as console::setTap hands it over: whole standard-output lines and standard-error
    // fragments, which join the line they belong to until its end of line.
    void write(std::string_view text);
    // What is written from now on belongs to a new group: one executed instruction, or something
    // else (a load, a Reset).
    void beginGroup(bool instruction);
    void clear();

    std::size_t size() const { return lines.size(); }
    // Line i, the oldest first.
    const Line& line(std::size_t i) const { return lines[(oldest + i) % lines.size()]; }
    // Whether a line belongs to the last executed instruction (and nothing happened since).
    bool isCurrentInstruction(const Line& line) const {
        return instructionGroup != 0 && line.group == instructionGroup;
    }
    // Lines ever completed; it grows while size() stays at CAPACITY.
    std::uint64_t written() const { return completed; }

    // The listener for console::setTap; context is the ring.
    static void tap(std::string_view text, bool standardError, void* context);

  private:
    void endLine();

    std::vector<Line> lines;
    std::size_t oldest = 0;
    std::string partial;
    std::uint64_t group = 0;
    std::uint64_t instructionGroup = 0;
    std::uint64_t completed = 0;
};

// Whether text contains wanted, ignoring letter case (the Console panel's search).
bool containsIgnoringCase(std::string_view text, std::string_view wanted);
