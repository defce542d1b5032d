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

// A stream buffer that keeps what was written apart from what was flushed, and notes whether
// standard error was written while standard output still held unflushed bytes.
class FlushRecorder : public std::streambuf {
  public:
    std::string pending;
    std::string flushed;
    std::size_t flushes = 0;

  protected:
    int_type overflow(int_type ch) override {
        pending += traits_type::to_char_type(ch);
        return ch;
    }
    std::streamsize xsputn(const char* text, std::streamsize n) override {
        pending.append(text, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override {
        if (!pending.empty()) ++flushes;
        flushed += pending;
        pending.clear();
        return 0;
    }
};

class ErrorRecorder : public std::streambuf {
  public:
    explicit ErrorRecorder(const FlushRecorder& out) : out(out) {}
    std::string text;
    std::size_t writesWhileOutputPending = 0;

  protected:
    std::streamsize xsputn(const char* fragment, std::streamsize n) override {
        if (!out.pending.empty()) ++writesWhileOutputPending;
        text.append(fragment, static_cast<std::size_t>(n));
        return n;
    }

  private:
    const FlushRecorder& out;
};

// Puts the console into one buffering mode, with both streams recorded, for one test.
class Buffered {
  public:
    explicit Buffered(console::Buffering mode) : capture(), err(out) {
        std::cout.rdbuf(&out);
        std::cerr.rdbuf(&err);
        console::setBuffering(mode);
    }
    ~Buffered() { console::setBuffering(console::Buffering::LINE); }

    void narrate() {
        logValue("Insert data in Memory ...", 0, 0, INFO);
        logValue("MVI A", 0x3E, 0, REGISTER);
        logAccess("STA executed. [ADDR] : ", 0x2000, 0x3E, MEMORY);
        logValue("MOV B, A", 0x3E, 0x3E, REGISTER);
        logDisplay("XCHG executed. [HL] <-> [DE]", 0x1234, 0x5678, WORD_WORD);
    }

    StreamCapture capture; // restores the real streams last
    FlushRecorder out;
    ErrorRecorder err;
};

constexpr const char* NARRATION_OUT =
    "[INFO] Insert data in Memory ...\n\n"
    "\n"
    "[MEMORY] STA executed. [ADDR] :  Address: { 2000 }  Data : [ 3e ] \n"
    " <-- [ 3e ]\n"
    "XCHG executed. [HL] <-> [DE]\nDisplay { 16bit-16bit } >> a: { 1234 } b: { 5678 }\n";
constexpr const char* NARRATION_ERR = "[REGISTER - Load] MVI A Register-value: [ 3e ]"
                                      "[REGISTER - Load] MOV B, A Register-value: [ 3e ]";

// On a terminal every line (or the two lines of one call) is flushed as it is written.
TEST(ConsoleBuffering, LineModeFlushesEveryWrite) {
    Buffered console(console::Buffering::LINE);
    console.narrate();
    EXPECT_EQ(console.out.pending, "");
    EXPECT_EQ(console.out.flushed, NARRATION_OUT);
    EXPECT_EQ(console.out.flushes, 5u);
    EXPECT_EQ(console.err.text, NARRATION_ERR);
    EXPECT_EQ(console.err.writesWhileOutputPending, 0u);
}

// Into a file, standard output waits in its buffer, but never while standard error is written.
TEST(ConsoleBuffering, BlockModeFlushesOnlyBeforeStandardError) {
    Buffered console(console::Buffering::BLOCK);
    console.narrate();
    EXPECT_EQ(console.err.writesWhileOutputPending, 0u);
    EXPECT_EQ(console.err.text, NARRATION_ERR);
    EXPECT_EQ(console.out.flushed + console.out.pending, NARRATION_OUT);
    EXPECT_EQ(console.out.flushes, 2u) << "one flush before each of the two standard-error fragments";
    EXPECT_NE(console.out.pending, "") << "the last lines wait for the next flush";
}

// Both streams into one file: the fragments join standard output's buffer in their place.
TEST(ConsoleBuffering, SharedModeKeepsBothStreamsInOneBufferInOrder) {
    Buffered console(console::Buffering::SHARED);
    console.narrate();
    EXPECT_EQ(console.err.text, "");
    EXPECT_EQ(console.out.flushes, 0u);
    EXPECT_EQ(console.out.pending,
              "[INFO] Insert data in Memory ...\n\n"
              "[REGISTER - Load] MVI A Register-value: [ 3e ]\n"
              "[MEMORY] STA executed. [ADDR] :  Address: { 2000 }  Data : [ 3e ] \n"
              "[REGISTER - Load] MOV B, A Register-value: [ 3e ] <-- [ 3e ]\n"
              "XCHG executed. [HL] <-> [DE]\nDisplay { 16bit-16bit } >> a: { 1234 } b: { 5678 }\n");
}

// Each stream to a place of its own: each waits in its own buffer, and standard error is written
// without flushing standard output first.
TEST(ConsoleBuffering, ApartModeKeepsEachStreamInItsOwnBuffer) {
    Buffered console(console::Buffering::APART);
    console.narrate();
    EXPECT_EQ(console.out.flushes, 0u);
    EXPECT_EQ(console.out.pending, NARRATION_OUT);
    EXPECT_EQ(console.err.text, NARRATION_ERR);
    EXPECT_EQ(console.err.writesWhileOutputPending, 2u);
}

// With the narration switched off nothing is written, and nothing switches a stream to
// hexadecimal; logDisplay still answers its length.
TEST(ConsoleLog, NothingIsWrittenWithTheNarrationOff) {
    StreamCapture capture;
    std::cout.setf(std::ios::dec, std::ios::basefield);
    console::setNarrating(false);
    logValue("MVI A", 0x3E, 0x3E, REGISTER);
    logAccess("STA executed. [ADDR] : ", 0x2000, 0x3E, MEMORY);
    const std::size_t length = logDisplay("SHLD executed.", 0x2050, 0x1234, WORD_BYTE);
    console::setNarrating(true);
    EXPECT_EQ(length,
              std::string("SHLD executed.").size() + std::string("Display { 16bit-8bit } >> ").size() + 1);
    EXPECT_EQ(capture.stdoutText(), "");
    EXPECT_EQ(capture.stderrText(), "");
    std::cout << 255;
    EXPECT_EQ(capture.stdoutText(), "255");
}

} // namespace
