#include <gtest/gtest.h>

#include <sstream>

#include "log/console_log.h"
#include "tests/stream_capture.h"

namespace {

struct ValueCase {
    int level;
    std::uint8_t value;
    std::uint8_t extra;
    std::string expectedOut;
    std::string expectedErr;
};

TEST(ConsoleLog, LogValueTagsStreamsAndExtraPart) {
    const std::vector<ValueCase> cases = {
        {INFO, 0, 0, "[INFO] msg\n\n", ""},
        {WARNING, 0, 0, "[WARNING] msg\n\n", ""},
        {ERROR, 0, 0, "[ERROR] msg\n\n", ""},
        {INFO, 0x3E, 0x3E, "[INFO] msg\n <-- [ 3e ]\n", ""},
        {MEMORY, 0x3E, 0, "\n", "[MEMORY - Load] msg Memory-value: [ 3e ]"},
        {REGISTER, 0, 0, "\n", "[REGISTER - Load] msg Register-value: [ 0 ]"},
        {REGISTER, 0x0A, 0x0A, " <-- [ a ]\n", "[REGISTER - Load] msg Register-value: [ a ]"},
        {7, 0x55, 0, "\n", ""},
        {7, 0x55, 0xFF, " <-- [ ff ]\n", ""},
    };
    for (const ValueCase& c : cases) {
        StreamCapture capture;
        logValue("msg", c.value, c.extra, c.level);
        EXPECT_EQ(capture.stdoutText(), c.expectedOut) << "level " << c.level;
        EXPECT_EQ(capture.stderrText(), c.expectedErr) << "level " << c.level;
    }
}

TEST(ConsoleLog, SplitLinesReadAsOneLineOnAConsoleShowingBothStreams) {
    StreamCapture capture;
    std::ostringstream console;
    std::cerr.rdbuf(console.rdbuf());
    std::cout.rdbuf(console.rdbuf());
    logValue("MOV B, C", 0x0A, 0x0A, REGISTER);
    logValue("CPI executed.", 5, 0, MEMORY);
    EXPECT_EQ(console.str(), "[REGISTER - Load] MOV B, C Register-value: [ a ] <-- [ a ]\n"
                             "[MEMORY - Load] CPI executed. Memory-value: [ 5 ]\n");
}

struct AccessCase {
    int level;
    std::uint16_t address;
    std::uint8_t data;
    std::string expectedOut;
};

TEST(ConsoleLog, LogAccessTagsAndAbsentZeros) {
    const std::vector<AccessCase> cases = {
        {INFO, 0x2000, 0x41, "[INFO] msg\n"},
        {WARNING, 0x2000, 0x41, "[UNKNOWN CASE]\n"},
        {ERROR, 1, 1, "[UNKNOWN CASE]\n"},
        {9, 1, 1, "[UNKNOWN CASE]\n"},
        {MEMORY, 0x2000, 0, "[MEMORY] msg Address: { 2000 } \n"},
        {MEMORY, 0, 0, "[MEMORY] msg\n"},
        {MEMORY, 0, 0x41, "[MEMORY] msg Data : [ 41 ] \n"},
        {REGISTER, 0xFFFF, 0xFF, "[REGISTER] msg Address: { ffff }  Data : [ ff ] \n"},
    };
    for (const AccessCase& c : cases) {
        StreamCapture capture;
        logAccess("msg", c.address, c.data, c.level);
        EXPECT_EQ(capture.stdoutText(), c.expectedOut) << "level " << c.level;
        EXPECT_EQ(capture.stderrText(), "");
    }
}

struct DisplayCase {
    int layout;
    std::string expectedPrefix;
    std::string expectedValues;
};

TEST(ConsoleLog, LogDisplayLayouts) {
    const std::vector<DisplayCase> cases = {
        {BYTE_BYTE, "Display { 8bit-8bit } >> ", "a: { 50 } b: { 34 }"},
        {BYTE_WORD, "Display { 8bit-16bit } >> ", "a: { 50 } b: { 1234 }"},
        {WORD_BYTE, "Display { 16bit-8bit } >> ", "a: { 2050 } b: { 34 }"},
        {WORD_WORD, "Display { 16bit-16bit } >> ", "a: { 2050 } b: { 1234 }"},
        {9, "Display { UNKNOWN } >> ", "a: { 2050 } b: { 1234 }"},
    };
    for (const DisplayCase& c : cases) {
        StreamCapture capture;
        const std::size_t length = logDisplay("SHLD executed.", 0x2050, 0x1234, c.layout);
        EXPECT_EQ(capture.stdoutText(), "SHLD executed.\n" + c.expectedPrefix + c.expectedValues + "\n");
        EXPECT_EQ(length, std::string("SHLD executed.").size() + c.expectedPrefix.size() + 1);
    }
}

TEST(ConsoleLog, EmptyDisplayMessageIsAnEmptyLine) {
    StreamCapture capture;
    logDisplay("", 0, 0, WORD_BYTE);
    EXPECT_EQ(capture.stdoutText(), "\nDisplay { 16bit-8bit } >> a: { 0 } b: { 0 }\n");
}

TEST(ConsoleLog, LeavesStreamsInHexadecimal) {
    StreamCapture capture;
    logValue("x", 1, 1, REGISTER);
    std::cout << 255 << '\n';
    std::cerr << 255;
    EXPECT_EQ(capture.stdoutLines().back(), "ff");
    EXPECT_NE(capture.stderrText().find("ff"), std::string::npos);
}

} // namespace
