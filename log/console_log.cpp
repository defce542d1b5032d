#include "log/console_log.h"

#include <iostream>

namespace {

struct LayoutInfo {
    const char* prefix;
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

// Integers go through unsigned so that a byte is written as a number, not as a character.
unsigned number(unsigned value) {
    return value;
}

} // namespace

void logValue(std::string message, std::uint8_t value, std::uint8_t extra, int level) {
    switch (level) {
    case INFO: std::cout << "[INFO] " << message << std::endl; break;
    case WARNING: std::cout << "[WARNING] " << message << std::endl; break;
    case ERROR: std::cout << "[ERROR] " << message << std::endl; break;
    // The MEMORY and REGISTER lines are split across the two streams: standard error carries the
    // tag, message and value; standard output the " <-- [ " part and the end of line. Standard
    // error is tied to standard output, so output is flushed first and the pieces read as one line.
    case MEMORY:
        std::cerr << std::hex << "[MEMORY - Load] " << message << " Memory-value: [ " << number(value)
                  << " ]";
        break;
    case REGISTER:
        std::cerr << std::hex << "[REGISTER - Load] " << message << " Register-value: [ " << number(value)
                  << " ]";
        break;
    default: break;
    }
    if (extra != 0) std::cout << std::hex << " <-- [ " << number(extra) << " ]";
    std::cout << std::endl;
}

void logAccess(std::string message, std::uint16_t address, std::uint8_t data, int level) {
    switch (level) {
    case INFO: std::cout << "[INFO] " << message << std::endl; return;
    case MEMORY: std::cout << "[MEMORY] " << message; break;
    case REGISTER: std::cout << "[REGISTER] " << message; break;
    default: std::cout << "[UNKNOWN CASE]" << std::endl; return;
    }
    if (address != 0) std::cout << std::hex << " Address: { " << number(address) << " } ";
    if (data != 0) std::cout << std::hex << " Data : [ " << number(data) << " ] ";
    std::cout << std::endl;
}

std::size_t logDisplay(std::string message, std::uint16_t first, std::uint16_t second, int layout) {
    const LayoutInfo info = layoutInfo(layout);
    const unsigned shownFirst = info.firstIsByte ? (first & 0xFFu) : first;
    const unsigned shownSecond = info.secondIsByte ? (second & 0xFFu) : second;
    std::cout << message << std::endl;
    std::cout << std::hex << info.prefix << "a: { " << shownFirst << " } b: { " << shownSecond << " }"
              << std::endl;
    return message.size() + std::string(info.prefix).size() + 1;
}
