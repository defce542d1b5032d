// The memory file: saving the non-zero bytes, loading them back, and every failure on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "sim/memory.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

class SimMemoryFile : public ::testing::Test {
  protected:
    std::string path(const std::string& name) const { return (folder / name).string(); }

    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out << bytes;
        return path(name);
    }

    const TempFolder temp{"kestrin-memory-file"};
    const fs::path& folder = temp.path();
};

bool sameContents(const Memory& x, const Memory& y) {
    for (std::size_t i = 0; i < Memory::SIZE; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

TEST_F(SimMemoryFile, SavingEmptyMemoryWritesAnEmptyFileSilently) {
    StreamCapture capture;
    const Memory memory;
    memory.saveToFile(path("memory.csv"));
    ASSERT_TRUE(fs::exists(path("memory.csv")));
    EXPECT_EQ(readFile(path("memory.csv")), "");
    EXPECT_EQ(capture.stdoutText() + capture.stderrText(), "");
}

TEST_F(SimMemoryFile, SavedBytesInAddressOrderWithEscapesForWhiteSpace) {
    StreamCapture capture;
    Memory memory;
    memory[65535] = 0xFF;
    memory[8192] = 'A';
    memory[1] = 9;
    memory[2] = 10;
    memory[3] = 11;
    memory[4] = 12;
    memory[5] = 13;
    memory[6] = 32;
    memory[7] = '\\';
    memory[8] = ',';
    std::cout << std::hex; // the narration's base on standard output must not reach the file
    memory.saveToFile(path("memory.csv"));
    EXPECT_EQ(readFile(path("memory.csv")), "1,\\t\n2,\\n\n3,\\v\n4,\\f\n5,\\r\n6,\\s\n7,\\\\\n8,,\n"
                                            "8192,A\n65535,\xFF\n");
    EXPECT_EQ(capture.stdoutText() + capture.stderrText(), "");
}

TEST_F(SimMemoryFile, EveryNonZeroByteValueSurvivesTheRoundTrip) {
    StreamCapture capture;
    Memory original;
    for (unsigned value = 1; value < 256; ++value) {
        original[value] = static_cast<std::uint8_t>(value);                    // one run of all values
        original[0xFFFF - value * 3] = static_cast<std::uint8_t>(256 - value); // and scattered, reversed
    }
    original.saveToFile(path("memory.csv"));
    Memory loaded;
    loaded.loadFromFile(path("memory.csv"));
    EXPECT_TRUE(sameContents(original, loaded));
    EXPECT_EQ(capture.stderrText(), "");
}

TEST_F(SimMemoryFile, LoadingNarratesEachRecordWithoutMemoryAccessLines) {
    StreamCapture capture;
    Memory memory;
    memory.loadFromFile(write("memory.csv", "8192,A\n"));
    EXPECT_EQ(memory[8192], 0x41);
    EXPECT_EQ(capture.stdoutLines(),
              (std::vector<std::string>{"Memory: ", "Display { 16bit-8bit } >> a: { 2000 } b: { 41 }"}));
    EXPECT_EQ(capture.stderrText(), "");
}

struct LoadCase {
    std::string line;
    std::uint16_t address;
    std::uint8_t byte;
};

TEST_F(SimMemoryFile, RecordsReadLeniently) {
    const std::vector<LoadCase> cases = {
        {"8192;A", 8192, 'A'},          // any separator
        {"  8192 ,  A", 8192, 'A'},     // blanks before each part
        {"8192,A and more", 8192, 'A'}, // the rest of the line is ignored
        {"8192,A\r", 8192, 'A'},        // a line of a file with CRLF line ends
        {"0,Z", 0, 'Z'},                // the lowest address
        {"65535,~", 65535, '~'},        // the highest address
        {"00042,x", 42, 'x'},           // leading zeros
        {"7,\\s", 7, ' '},              // escapes
        {"7,\\t", 7, '\t'},
        {"7,\\\\", 7, '\\'},
        {"7,\\", 7, '\\'},  // a lone backslash, as files without escapes hold it
        {"7,\\x", 7, '\\'}, // not an escape: the backslash itself, the rest ignored
    };
    for (const LoadCase& c : cases) {
        StreamCapture capture;
        Memory memory;
        memory.loadFromFile(write("memory.csv", c.line + "\n"));
        EXPECT_EQ(memory[c.address], c.byte) << c.line;
        EXPECT_EQ(capture.stderrText(), "") << c.line;
    }
}

TEST_F(SimMemoryFile, MalformedLinesAreReportedAndSkipped) {
    StreamCapture capture;
    Memory memory;
    memory.loadFromFile(write("memory.csv", "70000,A\n8192\n8192,\n,A\nabc\n100,B\n65536,C\n-5,D\n8192 \n"));
    Memory expected;
    expected[100] = 'B';
    EXPECT_TRUE(sameContents(memory, expected));
    EXPECT_EQ(capture.stderrLines(),
              (std::vector<std::string>{"Skipping malformed line: 70000,A", "Skipping malformed line: 8192",
                                        "Skipping malformed line: 8192,", "Skipping malformed line: ,A",
                                        "Skipping malformed line: abc", "Skipping malformed line: 65536,C",
                                        "Skipping malformed line: -5,D", "Skipping malformed line: 8192 "}));
}

TEST_F(SimMemoryFile, CommentsAndEmptyLinesAreIgnoredSilently) {
    StreamCapture capture;
    Memory memory;
    memory.loadFromFile(write("memory.csv", ";8192,A\n\n\r\n;\n"));
    EXPECT_TRUE(sameContents(memory, Memory{}));
    EXPECT_EQ(capture.stdoutText() + capture.stderrText(), "");
}

// A file that cannot be opened or read is reported under the name it was asked for, with the
// system's reason, and nothing of it reaches memory.
TEST_F(SimMemoryFile, FilesThatCannotBeReadFailWithTheirCauseAndChangeNothing) {
    struct Case {
        std::string name;
        std::string report;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {path("absent.csv"), path("absent.csv") + " not found", "No such file or directory"},
        {folder.string(), folder.string() + " not found", "Is a directory"},
        // Reading a process's own memory from address 0, which is never mapped, is an I/O error.
        {"/proc/self/mem", "/proc/self/mem could not be read", "Input/output error"},
        {"/dev/zero", "/dev/zero is larger than 64 MB", "File too large"},
    };
    for (const Case& c : cases) {
        StreamCapture capture;
        Memory memory;
        memory[5] = 7;
        try {
            memory.loadFromFile(c.name);
            ADD_FAILURE() << "no failure for " << c.name;
        } catch (const MemoryFileError& failure) {
            EXPECT_EQ(failure.what(), c.report);
            EXPECT_EQ(failure.cause(), c.cause) << c.name;
        }
        Memory expected;
        expected[5] = 7;
        EXPECT_TRUE(sameContents(memory, expected)) << c.name;
        EXPECT_EQ(capture.stdoutText() + capture.stderrText(), "") << c.name;
    }
}

// A stream buffer that gives `count` copies of one character and then ends, or fails with an
// exception after them when `failAtEnd` is set (as a disk does that stops answering).
class GeneratedBuffer : public std::streambuf {
  public:
    GeneratedBuffer(std::uint64_t count, char fill, bool failAtEnd) : left(count), failAtEnd(failAtEnd) {
        chunk.fill(fill);
    }

  protected:
    int_type underflow() override {
        if (left == 0) {
            if (failAtEnd) throw std::ios_base::failure("the device stopped answering");
            return traits_type::eof();
        }
        const std::uint64_t size = std::min<std::uint64_t>(left, chunk.size());
        left -= size;
        setg(chunk.data(), chunk.data(), chunk.data() + size);
        return traits_type::to_int_type(chunk[0]);
    }

  private:
    std::array<char, 4096> chunk{};
    std::uint64_t left;
    bool failAtEnd;
};

TEST_F(SimMemoryFile, StreamsAreBoundedAndTheirReadErrorsAreNotTheEnd) {
    constexpr std::uint64_t LIMIT = Memory::MAX_FILE_SIZE;
    struct Case {
        const char* what;
        std::uint64_t newlines;
        bool failAtEnd;
        std::string cause; // empty: the stream loads
    };
    const std::vector<Case> cases = {
        {"exactly at the limit", LIMIT, false, ""},
        {"one byte over", LIMIT + 1, false, "File too large"},
        {"endless", ~std::uint64_t{0}, false, "File too large"},
        {"failing after a few lines", 3, true, "Input/output error"},
    };
    for (const Case& c : cases) {
        StreamCapture capture;
        GeneratedBuffer buffer(c.newlines, '\n', c.failAtEnd);
        std::istream in(&buffer);
        Memory memory;
        memory[5] = 7;
        try {
            memory.loadFromStream(in, "stream.csv");
            EXPECT_EQ(c.cause, "") << c.what << ": loaded";
        } catch (const MemoryFileError& failure) {
            EXPECT_EQ(failure.cause(), c.cause) << c.what;
        }
        EXPECT_EQ(memory[5], 7) << c.what;
        EXPECT_EQ(capture.stdoutText() + capture.stderrText(), "") << c.what;
    }
}

// A read error after good records stores none of them: the file is read whole before anything
// reaches memory.
TEST_F(SimMemoryFile, RecordsBeforeAReadErrorAreNotStored) {
    class FailingAfterText : public std::stringbuf {
      public:
        using std::stringbuf::stringbuf;

      protected:
        int_type underflow() override {
            const int_type next = std::stringbuf::underflow();
            if (traits_type::eq_int_type(next, traits_type::eof()))
                throw std::ios_base::failure("the device stopped answering");
            return next;
        }
    };
    StreamCapture capture;
    FailingAfterText buffer("8192,A\n8193,B\n");
    std::istream in(&buffer);
    Memory memory;
    EXPECT_THROW(memory.loadFromStream(in, "stream.csv"), MemoryFileError);
    EXPECT_TRUE(sameContents(memory, Memory{}));
    EXPECT_EQ(capture.stdoutText() + capture.stderrText(), "");
}

// The stream reader and the file reader are one reader: the same bytes give the same memory and
// the same narration and reports.
TEST_F(SimMemoryFile, StreamReaderReadsAsTheFileReader) {
    std::string everyByte;
    for (int value = 0; value < 256; ++value)
        everyByte += std::to_string(value) + ',' + static_cast<char>(value) + '\n';
    const std::vector<std::string> inputs = {
        "",
        "8192,A\n",
        "8192,A",                         // no line end at the end
        "1,\\t\r\n2,\\s\r\n3,\\\\\r\n",   // escapes and CRLF line ends
        ";c\n\n70000,A\n8192\n,A\n100,B", // comments, empty and malformed lines
        std::string("5,\0\n6,x\0y\n\0\n", 13),
        everyByte,
        std::string(100000, 'x') + "\n7,q\n", // a line longer than any buffer
    };
    for (const std::string& bytes : inputs) {
        const std::string name = write("memory.csv", bytes);
        Memory fromFile;
        Memory fromStream;
        StreamCapture fileCapture;
        fromFile.loadFromFile(name);
        const std::string fileNarration = fileCapture.stdoutText() + "|" + fileCapture.stderrText();
        fileCapture.clear();
        std::istringstream in(bytes);
        fromStream.loadFromStream(in, name);
        const std::string streamNarration = fileCapture.stdoutText() + "|" + fileCapture.stderrText();
        EXPECT_TRUE(sameContents(fromFile, fromStream)) << bytes.substr(0, 40);
        EXPECT_EQ(fileNarration, streamNarration) << bytes.substr(0, 40);
    }
}

TEST_F(SimMemoryFile, SavingToAStreamWritesWhatSavingToAFileWrites) {
    Memory memory;
    for (std::size_t address = 0; address < Memory::SIZE; address += 97)
        memory[address] = static_cast<std::uint8_t>(address * 7 + 1);
    memory.saveToFile(path("memory.csv"));
    std::ostringstream out;
    memory.saveToStream(out);
    EXPECT_EQ(out.str(), readFile(path("memory.csv")));
}

TEST_F(SimMemoryFile, UnwritableFileIsReportedAndNothingIsWritten) {
    StreamCapture capture;
    Memory memory;
    memory[1] = 'A';
    const std::string name = path("no-such-folder/memory.csv");
    memory.saveToFile(name);
    EXPECT_EQ(capture.stderrText(),
              "Error: Could not open " + name + " for writing.\nNo such file or directory\n");
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(memory[1], 'A');
}

TEST_F(SimMemoryFile, AFailedWriteIsNotReportedAsSuccess) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    StreamCapture capture;
    Memory memory;
    for (std::size_t i = 1; i < Memory::SIZE; ++i)
        memory[i] = 'A';
    memory.saveToFile("/dev/full");
    EXPECT_EQ(capture.stderrText(), "Error: Could not write /dev/full.\nNo space left on device\n");
    EXPECT_TRUE(fs::is_character_file("/dev/full")); // written in place, never replaced by a file
}

} // namespace
