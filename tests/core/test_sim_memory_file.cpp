// The memory file: saving the non-zero bytes, loading them back, and every failure on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "sim/memory.h"
#include "tests/stream_capture.h"

namespace {

namespace fs = std::filesystem;

class SimMemoryFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder =
            fs::temp_directory_path() / ("kestrin-memory-file-" + std::string(info->name()) + "-" +
                                         std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out << bytes;
        return path(name);
    }

    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder;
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
    EXPECT_EQ(contents(path("memory.csv")), "");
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
    EXPECT_EQ(contents(path("memory.csv")), "1,\\t\n2,\\n\n3,\\v\n4,\\f\n5,\\r\n6,\\s\n7,\\\\\n8,,\n"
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

TEST_F(SimMemoryFile, MissingFileFailsAndChangesNothing) {
    StreamCapture capture;
    Memory memory;
    memory[5] = 7;
    for (const std::string& name : {path("absent.csv"), folder.string()}) {
        try {
            memory.loadFromFile(name);
            ADD_FAILURE() << "no failure for " << name;
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "memory.csv not found") << name;
        }
    }
    Memory expected;
    expected[5] = 7;
    EXPECT_TRUE(sameContents(memory, expected));
}

TEST_F(SimMemoryFile, UnwritableFileIsReportedAndNothingIsWritten) {
    StreamCapture capture;
    Memory memory;
    memory[1] = 'A';
    const std::string name = path("no-such-folder/memory.csv");
    memory.saveToFile(name);
    EXPECT_EQ(capture.stderrText(), "Error: Could not open " + name + " for writing.\n");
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
    EXPECT_EQ(capture.stderrText(), "Error: Could not write /dev/full.\n");
}

} // namespace
