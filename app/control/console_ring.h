#pragma once
// The Console panel's store: the last lines of the narration, as the console shows them, in a ring
// that reuses its strings once full. Each line remembers the group it was written in, so that the
// lines of the instruction just executed can be told from the rest.
//
// A narrated run writes far more lines than the panel keeps (Execute All: hundreds of thousands
// between two frames), so what is written is only appended to one block of text; it is cut into
// lines when someone reads the ring, and then only its last CAPACITY lines are. Reading is the
// panel's business once a frame.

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

    std::size_t size() const {
        cutIntoLines();
        return count;
    }
    // Line i, the oldest first.
    const Line& line(std::size_t i) const {
        cutIntoLines();
        return lines[(oldest + i) % CAPACITY];
    }
    // Whether a line belongs to the last executed instruction (and nothing happened since).
    bool isCurrentInstruction(const Line& line) const {
        return instructionGroup != 0 && line.group == instructionGroup;
    }
    // Lines ever completed; it grows while size() stays at CAPACITY.
    std::uint64_t written() const {
        cutIntoLines();
        return completed;
    }

    // The listener for console::setTap; context is the ring.
    static void tap(std::string_view text, bool standardError, void* context);

  private:
    // Where a group began in the text not yet cut into lines.
    struct GroupStart {
        std::size_t offset;
        std::uint64_t group;
    };
    // Past this many bytes of uncut text, the text is cut even though nobody reads: the block
    // stays a few megabytes however long the run between two frames.
    static constexpr std::size_t MOST_UNCUT_BYTES = 8 << 20;

    // Cuts the uncut text's whole lines into the ring (only the last CAPACITY of them are ever
    // kept), leaving the unfinished line at its end uncut.
    void cutIntoLines() const;
    void keep(std::string_view text, std::uint64_t lineGroup) const;

    // The ring and the uncut text change as the ring is read: reading shows what was written.
    mutable std::vector<Line> lines;
    mutable std::size_t oldest = 0, count = 0;
    mutable std::uint64_t completed = 0;
    mutable std::string uncut;
    mutable std::vector<GroupStart> groupStarts; // in the uncut text, in order
    mutable std::uint64_t uncutGroup = 0;        // the group the uncut text starts in
    std::uint64_t group = 0;
    std::uint64_t instructionGroup = 0;
};

// Whether text contains wanted, ignoring letter case (the Console panel's search).
bool containsIgnoringCase(std::string_view text, std::string_view wanted);
