// A script's text as the player reads it, without a window: the bounded line reader over input
// that arrives in pieces of random sizes, the split of each line into command and argument, and
// the numbers and escapes of every argument.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/script/script_text.h"

namespace {

// The argument read every way a command reads it; a failure is a ScriptError and nothing else.
void parseArgument(const std::string& argument) {
    try {
        parseNumber(argument, 10, 0, 1'000'000, "the number of frames");
    } catch (const ScriptError&) {
    }
    try {
        const MemoryRange range = parseMemoryRange(argument);
        if (range.count < 1 || range.count > 65536) __builtin_trap();
    } catch (const ScriptError&) {
    }
    const std::string text = unescape(argument);
    if (text.size() > argument.size()) __builtin_trap();
    if (const auto seconds = parseScriptTimeout(argument); seconds && !(*seconds > 0)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets how much each read hands over, as a pipe would in pieces.
    const std::size_t piece = data[0] % 64 + 1;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    std::size_t offset = 0;
    ScriptReader reader([&](char* buffer, std::size_t room) {
        const std::size_t count = std::min({piece, room, length - offset});
        std::copy_n(text + offset, count, buffer);
        offset += count;
        return count;
    });
    int lastNumber = 0;
    try {
        while (const auto line = reader.next()) {
            if (line->number <= lastNumber || line->text.size() > MAX_SCRIPT_LINE) __builtin_trap();
            if (line->command.empty() || line->command[0] == ' ' || line->command[0] == '#') __builtin_trap();
            lastNumber = line->number;
            const ScriptCommand command = splitCommand(line->command);
            if (command.name.find(' ') != std::string::npos) __builtin_trap();
            parseArgument(command.argument);
        }
    } catch (const ScriptError&) {
        if (reader.lineRead().size() > MAX_SCRIPT_LINE + 1) __builtin_trap();
    }
    return 0;
}
