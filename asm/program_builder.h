#pragma once
// What both syntaxes do with the lines they assemble: keep the location counter, record each line
// and its bytes, and refuse a program that runs past the top of memory instead of wrapping over
// its own start.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "asm/assembly.h"
#include "isa/memory_size.h"

class ProgramBuilder {
  public:
    ProgramBuilder(Assembly& result, std::uint16_t start) : result(result), counter(start) {}

    std::uint16_t here() const { return static_cast<std::uint16_t>(counter); }

    void beginLine(const std::string& source, std::size_t number) {
        result.lines.push_back({number, here(), {}, source});
    }

    // ORG: the line's address is the new one, so a listing shows where its label points.
    void moveTo(std::uint16_t address) {
        counter = address;
        result.lines.back().address = address;
    }

    // DS: room without bytes.
    void reserve(std::uint32_t count) {
        checkFits(count);
        counter += count;
    }

    void emit(const std::vector<std::uint8_t>& bytes) {
        checkFits(bytes.size());
        for (const std::uint8_t byte : bytes) {
            result.bytes.push_back({here(), byte});
            ++counter;
        }
        auto& line = result.lines.back().bytes;
        line.insert(line.end(), bytes.begin(), bytes.end());
    }

  private:
    void checkFits(std::size_t count) const {
        if (counter + count > MEMORY_SIZE) throw std::runtime_error(DOES_NOT_FIT_MESSAGE);
    }

    Assembly& result;
    // Wider than an address, so running past FFFF shows instead of wrapping.
    std::uint32_t counter;
};
