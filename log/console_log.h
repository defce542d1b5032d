#pragma once
// The console log: the tagged narration of everything the simulated machine does.
//
// Numbers are written in lower-case hexadecimal without prefix or leading zeros. Switching a
// stream to hexadecimal is deliberate and lasting: nothing switches it back, so every later
// integer on that stream is hexadecimal too.
//
// Every line of standard output and every fragment of standard error is built as one string and
// handed to its stream once. How often the stream reaches the console is the console's business
// (see console::adaptToStreams below): by default every line is flushed as it ends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
void logValue(std::string_view message, std::uint8_t value, std::uint8_t extra, int level);

// Everything on standard output; an address or data byte of 0 counts as absent.
void logAccess(std::string_view message, std::uint16_t address, std::uint8_t data, int level);

// The message line, then a line showing both values in the layout's widths. Returns the length of
// the message plus the length of the layout's prefix plus 1.
std::size_t logDisplay(std::string_view message, std::uint16_t first, std::uint16_t second, int layout);

namespace console {

namespace detail {
inline bool narrationOn = true;
} // namespace detail

// The narration switch. Off, nothing narrates: the three log operations and the narrated memory
// accesses write nothing, and the engine skips building its texts. Error messages of the front
// ends do not go through the narration and are not affected.
inline bool narrating() {
    return detail::narrationOn;
}
inline void setNarrating(bool on) {
    detail::narrationOn = on;
}

// How narration reaches the console. LINE, the default, flushes every line as it ends, as a
// student watching a terminal needs. BLOCK keeps standard output in its buffer and flushes it
// only before anything goes to standard error (so the two streams stay in order), when full and
// at exit. SHARED is BLOCK for the case where both streams lead to the same file or pipe: the
// standard-error fragments then join standard output's buffer, which puts exactly the same bytes
// in exactly the same order into that file, with one write() per buffer instead of per fragment.
enum class Buffering { LINE, BLOCK, SHARED };

Buffering buffering();
void setBuffering(Buffering mode);
// Chooses LINE when standard output is a terminal, otherwise SHARED when standard error leads to
// the same file as standard output and BLOCK when not. Call it before the first output: it also
// gives standard output a larger buffer when that is not a terminal.
Buffering adaptToStreams();
// The system's error number of the first write to standard output that failed after
// adaptToStreams gave it its buffer, or 0. The buffer writes to the descriptor itself, so this is
// where the cause of lost output (a full disk) is kept.
int standardOutputError();

// One whole line (or several) for standard output, text ending in its end of line.
void writeOut(std::string_view text);
// One fragment for standard error. Standard output is flushed first unless the two share a file.
void writeErr(std::string_view fragment);

// A listener that receives every piece of narration as it is written, in order: each standard
// output line (with its end of line) and each standard error fragment, flagged by stream. The
// window's Console panel uses it; the console output itself is unchanged. Empty: no listener.
using Tap = void (*)(std::string_view text, bool standardError, void* context);
void setTap(Tap tap, void* context);

// Appends value in lower-case hexadecimal, without prefix or leading zeros.
void appendHex(std::string& text, unsigned value);

} // namespace console
