#pragma once
// The console log: the tagged narration of everything the simulated machine does.
//
// Numbers are written in lower-case hexadecimal without prefix or leading zeros. Switching a
// stream to hexadecimal is deliberate and lasting: nothing switches it back, so every later
// integer on that stream is hexadecimal too.
//
// Every line of standard output and every fragment of standard error is built as one string and
// handed to its stream once. How often the stream reaches the console depends on where the two
// streams lead (see console::adaptToStreams below): by default every line is flushed as it ends.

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

// How narration reaches the console. The order of the two streams matters only where a person
// reads them together: one terminal, or one file or pipe that both lead to. There standard output
// is written before anything that standard error writes after it; everywhere else each stream
// keeps its own buffer and neither waits for the other. The bytes of each stream are the same in
// every mode.
//   LINE    the default: every line of standard output flushed as it ends, standard error
//           unbuffered and written after standard output is flushed.
//   BLOCK   standard output kept in its buffer and flushed only before anything goes to standard
//           error, when full and at exit (one terminal by two names, such as /dev/tty and
//           /dev/pts/0; on Windows, both streams redirected, since Windows cannot tell whether
//           two handles lead to one file).
//   SHARED  both streams lead to one terminal, file or pipe (on Windows, the console window): the
//           standard-error fragments join standard output's buffer, which puts exactly the same
//           bytes in exactly the same order there, with one write() per buffer instead of per
//           fragment.
//   APART   the streams lead to different places (on Windows, one to the console and one
//           elsewhere): each is written in blocks of its own, and a stream that leads to the null
//           device is not written at all.
enum class Buffering { LINE, BLOCK, SHARED, APART };

Buffering buffering();
void setBuffering(Buffering mode);
// Chooses the mode by where the two standard streams lead (the same terminal, file or pipe is
// the same device and inode) and gives each the buffer the mode needs. Call it before the first
// output.
Buffering adaptToStreams();
// The system's error number of the first write to standard output that failed after
// adaptToStreams gave it its buffer, or 0. The buffer writes to the descriptor itself, so this is
// where the cause of lost output (a full disk) is kept.
int standardOutputError();
// False when adaptToStreams found both standard streams leading to the null device: narration
// would reach nobody, and a front end without a listener (setTap) can leave it unbuilt.
bool anyoneReads();
// Writes out what both streams hold in their buffers: a window calls it once a pass, so that the
// narration in a terminal, file or pipe is never more than a frame behind.
void flush();

// One whole line (or several) for standard output, text ending in its end of line.
void writeOut(std::string_view text);
// One fragment for standard error. Standard output is flushed first where the order of the two
// matters and they do not share a buffer (LINE and BLOCK).
void writeErr(std::string_view fragment);

// A listener that receives every piece of narration as it is written, in order: each standard
// output line (with its end of line) and each standard error fragment, flagged by stream. The
// window's Console panel uses it; the console output itself is unchanged. Empty: no listener.
using Tap = void (*)(std::string_view text, bool standardError, void* context);
void setTap(Tap tap, void* context);

// Appends value in lower-case hexadecimal, without prefix or leading zeros.
void appendHex(std::string& text, unsigned value);

} // namespace console
