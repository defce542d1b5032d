#pragma once
// The console log: the tagged narration of everything the simulated machine does.
//
// Numbers are written in lower-case hexadecimal without prefix or leading zeros. Switching a
// stream to hexadecimal is deliberate and lasting: nothing switches it back, so every later
// integer on that stream is hexadecimal too. Every end of line flushes.

#include <cstddef>
#include <cstdint>
#include <string>

// The kind of a narrated event.
enum LogLevel : int {
    INFO = 0,
    WARNING = 1,
    ERROR = 2,
    MEMORY = 3,
    REGISTER = 4,
};

// The widths in which logDisplay shows its two values.
enum DisplayLayout : int {
    BYTE_BYTE = 0,
    BYTE_WORD = 1,
    WORD_BYTE = 2,
    WORD_WORD = 3,
};

// INFO/WARNING/ERROR: tag and message on standard output. MEMORY/REGISTER: tag, message and value
// on standard error. Then " <-- [ extra ]" on standard output when extra is not 0, and an end of
// line on standard output.
void logValue(std::string message, std::uint8_t value, std::uint8_t extra, int level);

// Everything on standard output; an address or data byte of 0 counts as absent.
void logAccess(std::string message, std::uint16_t address, std::uint8_t data, int level);

// The message line, then a line showing both values in the layout's widths. Returns the length of
// the message plus the length of the layout's prefix plus 1.
std::size_t logDisplay(std::string message, std::uint16_t first, std::uint16_t second, int layout);
