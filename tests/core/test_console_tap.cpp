// The narration listener behind the window's Console panel: the same bytes as the console, piece by
// piece, in the order written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/console_log.h"
#include "sim/kestrin.h"
#include "tests/stream_capture.h"

namespace {

struct Piece {
    std::string text;
    bool standardError;
};

void collect(std::string_view text, bool standardError, void* context) {
    static_cast<std::vector<Piece>*>(context)->push_back({std::string(text), standardError});
}

// LXI SP / PUSH B (a line, a two-line display, two writes) / SUB B (split across the streams) /
// MOV M, A / CPI (MEMORY level) / HLT. The machine outlives the capture: its farewell line on
// standard error is not narration.
void runProgram(kestrin& sim) {
    const std::uint8_t program[] = {0x31, 0x00, 0x30, 0xC5, 0x90, 0x77, 0xFE, 0x05, 0x76};
    for (std::size_t i = 0; i < sizeof program; ++i)
        sim.memory()[i] = program[i];
    sim.b = 0x12;
    sim.hl.set(0x2000);
    while (!sim.isHalted())
        sim.executeNext();
}

class ConsoleTap : public ::testing::Test {
  protected:
    void SetUp() override { console::setTap(collect, &pieces); }
    void runNarratedProgram() { runProgram(sim); }
    void TearDown() override {
        console::setTap(nullptr, nullptr);
        console::setNarrating(true);
    }
    std::vector<Piece> pieces;
    kestrin sim;
};

TEST_F(ConsoleTap, TheListenerGetsExactlyTheConsolesBytesInOrder) {
    std::string console;
    {
        StreamCapture capture(StreamCapture::ONE_CONSOLE);
        runNarratedProgram();
        console = capture.stdoutText();
    }
    std::string joined;
    for (const Piece& piece : pieces)
        joined += piece.text;
    EXPECT_EQ(joined, console);
    ASSERT_FALSE(pieces.empty());
    EXPECT_NE(console.find("[REGISTER - Load] SUB B executed."), std::string::npos) << console;
}

// Standard output arrives one line at a time, standard error in the fragments written.
TEST_F(ConsoleTap, EachStreamOnItsOwnStandardOutputLineByLine) {
    std::string out, err;
    {
        StreamCapture capture;
        runNarratedProgram();
        out = capture.stdoutText();
        err = capture.stderrText();
    }
    std::string joinedOut, joinedErr;
    for (const Piece& piece : pieces) {
        if (piece.standardError) {
            joinedErr += piece.text;
            EXPECT_EQ(piece.text.find('\n'), std::string::npos) << piece.text;
        } else {
            joinedOut += piece.text;
            EXPECT_EQ(piece.text.find('\n'), piece.text.size() - 1) << "one whole line: " << piece.text;
        }
    }
    EXPECT_EQ(joinedOut, out);
    EXPECT_EQ(joinedErr, err);
    // The PUSH's display comes as two pieces, its two lines.
    bool displayLines = false;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
        displayLines |= pieces[i].text == "(high [B]) -> [SP] - [[SP]]: \n" &&
                        pieces[i + 1].text == "Display { 16bit-8bit } >> a: { 2fff } b: { 12 }\n";
    EXPECT_TRUE(displayLines);
}

TEST_F(ConsoleTap, NothingWithTheNarrationOffOrNoListener) {
    StreamCapture capture;
    console::setNarrating(false);
    runNarratedProgram();
    EXPECT_TRUE(pieces.empty());
    console::setNarrating(true);
    console::setTap(nullptr, nullptr);
    sim.reset();
    runNarratedProgram();
    EXPECT_TRUE(pieces.empty());
    EXPECT_FALSE(capture.stdoutText().empty());
}

} // namespace
