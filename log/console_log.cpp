#include "log/console_log.h"

#include <cstdio>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace console {
namespace {

Buffering mode = Buffering::LINE;

// The stream flag is the lasting effect the rest of the system relies on: once a number has been
// narrated, every later integer on that stream is written in hexadecimal.
void leaveInHex(std::ostream& stream) {
    stream.setf(std::ios::hex, std::ios::basefield);
}

bool sameFile(int first, int second) {
    struct stat a {};
    struct stat b {};
    return fstat(first, &a) == 0 && fstat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A buffer of 64 KiB turns a long narrated run into one write() per 64 KiB.
constexpr std::size_t BLOCK_SIZE = 1 << 16;

} // namespace

Buffering buffering() {
    return mode;
}

void setBuffering(Buffering newMode) {
    std::cout.flush();
    mode = newMode;
}

Buffering adaptToStreams() {
    if (isatty(STDOUT_FILENO)) {
        setBuffering(Buffering::LINE);
    } else {
        std::setvbuf(stdout, nullptr, _IOFBF, BLOCK_SIZE);
        setBuffering(sameFile(STDOUT_FILENO, STDERR_FILENO) ? Buffering::SHARED : Buffering::BLOCK);
    }
    return mode;
}

void writeOut(std::string_view text) {
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (mode == Buffering::LINE) std::cout.flush();
}

// std::cerr is tied to std::cout, so writing to it flushes standard output first.
void writeErr(std::string_view fragment) {
    if (mode == Buffering::SHARED)
        std::cout.write(fragment.data(), static_cast<std::streamsize>(fragment.size()));
    else
        std::cerr.write(fragment.data(), static_cast<std::streamsize>(fragment.size()));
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
