#include "log/console_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
// Without its graphics part, windows.h defines no ERROR macro to clash with LogLevel's.
#define NOGDI
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#endif

namespace console {
namespace {

Buffering mode = Buffering::LINE;
Tap tap = nullptr;
void* tapContext = nullptr;

// Standard output text reaches the listener one line at a time (each with its end of line), as
// the listener keeps lines; a piece without an end of line is handed over as it is.
void tapLines(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t size = end == std::string_view::npos ? text.size() : end + 1;
        tap(text.substr(0, size), false, tapContext);
        text.remove_prefix(size);
    }
}

// The stream flag is the lasting effect the rest of the system relies on: once a number has been
// narrated, every later integer on that stream is written in hexadecimal.
void leaveInHex(std::ostream& stream) {
    stream.setf(std::ios::hex, std::ios::basefield);
}

#ifdef _WIN32
// A console window: the one place a person reads both streams (a process has at most one
// console). The null device is a character device too, but no console.
bool isConsole(int descriptor) {
    DWORD consoleMode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), &consoleMode) != 0;
}
#else
// The same terminal, file or pipe: the same device and inode.
bool sameFile(int first, int second) {
    struct stat a {};
    struct stat b {};
    return fstat(first, &a) == 0 && fstat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the descriptor leads to the character device that path names.
bool isDevice(int descriptor, const char* path) {
    struct stat stream {};
    struct stat device {};
    return fstat(descriptor, &stream) == 0 && S_ISCHR(stream.st_mode) && stat(path, &device) == 0 &&
           stream.st_rdev == device.st_rdev;
}

// Where nothing written is ever read.
bool isNullDevice(int descriptor) {
    return isDevice(descriptor, "/dev/null");
}

// Two terminals that may be one a person reads: the same device, or one of them reached through
// /dev/tty, the name of whatever terminal the process belongs to.
bool mayBeOneTerminal(int first, int second) {
    if (!isatty(first) || !isatty(second)) return false;
    struct stat a {};
    struct stat b {};
    return (fstat(first, &a) == 0 && fstat(second, &b) == 0 && a.st_rdev == b.st_rdev) ||
           isDevice(first, "/dev/tty") || isDevice(second, "/dev/tty");
}
#endif

// Narration for a stream that leads to the null device is not handed to it at all.
bool dropOut = false;
bool dropErr = false;

// Standard output's buffer once the console is adapted: a long narrated run becomes one write()
// per 64 KiB. It writes to the descriptor directly, so std::cout is the one way to standard output
// from then on (C stdio's stdout would bypass it).
class DescriptorBuffer : public std::streambuf {
  public:
    explicit DescriptorBuffer(int descriptor) : descriptor(descriptor), storage(1 << 16) { reset(); }

  protected:
    int_type overflow(int_type ch) override {
        if (!drain()) return traits_type::eof();
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
        return ch;
    }

    std::streamsize xsputn(const char* text, std::streamsize n) override {
        if (n > epptr() - pptr()) {
            if (!drain()) return 0;
            if (n > epptr() - pptr()) return writeAll(text, static_cast<std::size_t>(n)) ? n : 0;
        }
        std::memcpy(pptr(), text, static_cast<std::size_t>(n));
        pbump(static_cast<int>(n));
        return n;
    }

    int sync() override { return drain() ? 0 : -1; }

  private:
    void reset() { setp(storage.data(), storage.data() + storage.size()); }

    bool drain() {
        const bool written = writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        reset();
        return written;
    }

  public:
    int firstError = 0;

  private:
    bool writeAll(const char* text, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(descriptor, text, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (firstError == 0) firstError = n < 0 ? errno : EIO;
                return false;
            }
            text += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    int descriptor;
    std::vector<char> storage;
};

// Standard output's own buffer once adaptToStreams gave it one.
DescriptorBuffer* standardOutput = nullptr;

} // namespace

int standardOutputError() {
    return standardOutput == nullptr ? 0 : standardOutput->firstError;
}

Buffering buffering() {
    return mode;
}

void setBuffering(Buffering newMode) {
    std::cout.flush();
    mode = newMode;
}

namespace {

void giveStandardOutputItsBuffer() {
    std::cout.flush();
    std::fflush(stdout);
    // Lives to the end of the process: std::cout is flushed at exit, after static objects die.
    if (standardOutput == nullptr) standardOutput = new DescriptorBuffer(STDOUT_FILENO);
    std::cout.rdbuf(standardOutput);
}

// Standard error in blocks of its own. It stays C stdio's stderr underneath (std::cerr writes
// through it), so whatever else writes to stderr keeps its place among the fragments.
void giveStandardErrorItsBuffer() {
    static char storage[1 << 16];
    std::setvbuf(stderr, storage, _IOFBF, sizeof storage);
    std::cerr.tie(nullptr);
    std::cerr.unsetf(std::ios::unitbuf);
}

} // namespace

Buffering adaptToStreams() {
#ifdef _WIN32
    // Every write to a console window is a round trip to the process that draws it (Wine's
    // managed about 20 narrated instructions a second line by line): on the console both streams
    // share one buffer, written once a pass of the window's loop or when full. Windows has no
    // inode numbers (st_ino is 0 for every file), so two redirected streams may lead to one file
    // and are kept in order.
    giveStandardOutputItsBuffer();
    const bool outConsole = isConsole(STDOUT_FILENO);
    const bool errConsole = isConsole(STDERR_FILENO);
    if (outConsole && errConsole) {
        setBuffering(Buffering::SHARED);
    } else if (outConsole || errConsole) {
        giveStandardErrorItsBuffer();
        setBuffering(Buffering::APART);
    } else {
        setBuffering(Buffering::BLOCK);
    }
#else
    giveStandardOutputItsBuffer();
    dropOut = isNullDevice(STDOUT_FILENO);
    dropErr = isNullDevice(STDERR_FILENO);
    if (!dropOut && sameFile(STDOUT_FILENO, STDERR_FILENO)) {
        setBuffering(Buffering::SHARED);
    } else if (mayBeOneTerminal(STDOUT_FILENO, STDERR_FILENO)) {
        setBuffering(Buffering::BLOCK);
    } else {
        giveStandardErrorItsBuffer();
        setBuffering(Buffering::APART);
    }
#endif
    return mode;
}

bool anyoneReads() {
    return !(dropOut && dropErr);
}

void flush() {
    std::cout.flush();
    std::cerr.flush();
}

// Straight into the stream's buffer: std::cout has no tied stream and no state to check here.
void writeOut(std::string_view text) {
    if (!dropOut) {
        std::cout.rdbuf()->sputn(text.data(), static_cast<std::streamsize>(text.size()));
        if (mode == Buffering::LINE) std::cout.flush();
    }
    if (tap) tapLines(text);
}

// In LINE and BLOCK, std::cerr is tied to std::cout, so writing to it flushes standard output
// first; SHARED and APART write into a buffer without flushing the other stream.
void writeErr(std::string_view fragment) {
    if (!dropErr) {
        const auto size = static_cast<std::streamsize>(fragment.size());
        if (mode == Buffering::SHARED)
            std::cout.rdbuf()->sputn(fragment.data(), size);
        else if (mode == Buffering::APART)
            std::cerr.rdbuf()->sputn(fragment.data(), size);
        else
            std::cerr.write(fragment.data(), size);
    }
    if (tap) tap(fragment, true, tapContext);
}

void appendHex(std::string& text, unsigned value) {
    char digits[8];
    char* end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    text.append(p, end);
}

} // namespace console

namespace {

using console::appendHex;

struct LayoutInfo {
    std::string_view prefix;
    bool firstIsByte;
    bool secondIsByte;
};

LayoutInfo layoutInfo(int layout) {
    switch (layout) {
    case BYTE_BYTE: return {"Display { 8bit-8bit } >> ", true, true};
    case BYTE_WORD: return {"Display { 8bit-16bit } >> ", true, false};
    case WORD_BYTE: return {"Display { 16bit-8bit } >> ", false, true};
    case WORD_WORD: return {"Display { 16bit-16bit } >> ", false, false};
    default: return {"Display { UNKNOWN } >> ", false, false};
    }
}

// One reused buffer per stream part: the narration runs on the main thread only, and a line is
// finished and written before the next one starts.
std::string& outLine() {
    static std::string line;
    line.clear();
    return line;
}

std::string& errFragment() {
    static std::string fragment;
    fragment.clear();
    return fragment;
}

} // namespace

void logValue(std::string_view message, std::uint8_t value, std::uint8_t extra, int level) {
    if (!console::narrating()) return;
    std::string& line = outLine();
    switch (level) {
    case INFO: line.append("[INFO] ").append(message) += '\n'; break;
    case WARNING: line.append("[WARNING] ").append(message) += '\n'; break;
    case ERROR: line.append("[ERROR] ").append(message) += '\n'; break;
    // The MEMORY and REGISTER lines are split across the two streams: standard error carries the
    // tag, message and value; standard output the " <-- [ " part and the end of line. Standard
    // output is flushed before standard error is written, so the pieces read as one line.
    case MEMORY:
    case REGISTER: {
        std::string& fragment = errFragment();
        fragment.append(level == MEMORY ? "[MEMORY - Load] " : "[REGISTER - Load] ").append(message);
        fragment.append(level == MEMORY ? " Memory-value: [ " : " Register-value: [ ");
        appendHex(fragment, value);
        fragment += " ]";
        console::writeErr(fragment);
        console::leaveInHex(std::cerr);
        break;
    }
    default: break;
    }
    if (extra != 0) {
        line += " <-- [ ";
        appendHex(line, extra);
        line += " ]";
        console::leaveInHex(std::cout);
    }
    line += '\n';
    console::writeOut(line);
}

void logAccess(std::string_view message, std::uint16_t address, std::uint8_t data, int level) {
    if (!console::narrating()) return;
    std::string& line = outLine();
    switch (level) {
    case INFO: line.append("[INFO] ").append(message); break;
    case MEMORY: line.append("[MEMORY] ").append(message); break;
    case REGISTER: line.append("[REGISTER] ").append(message); break;
    default: line += "[UNKNOWN CASE]"; break;
    }
    if (level == MEMORY || level == REGISTER) {
        if (address != 0) {
            line += " Address: { ";
            appendHex(line, address);
            line += " } ";
        }
        if (data != 0) {
            line += " Data : [ ";
            appendHex(line, data);
            line += " ] ";
        }
        if (address != 0 || data != 0) console::leaveInHex(std::cout);
    }
    line += '\n';
    console::writeOut(line);
}

std::size_t logDisplay(std::string_view message, std::uint16_t first, std::uint16_t second, int layout) {
    const LayoutInfo info = layoutInfo(layout);
    if (console::narrating()) {
        std::string& lines = outLine();
        lines.append(message) += '\n';
        lines.append(info.prefix).append("a: { ");
        appendHex(lines, info.firstIsByte ? (first & 0xFFu) : first);
        lines += " } b: { ";
        appendHex(lines, info.secondIsByte ? (second & 0xFFu) : second);
        lines += " }\n";
        console::writeOut(lines);
        console::leaveInHex(std::cout);
    }
    return message.size() + info.prefix.size() + 1;
}

namespace console {

void setTap(Tap listener, void* context) {
    tap = listener;
    tapContext = context;
}

} // namespace console
