#pragma once
// Captures what the code under test writes to std::cout and std::cerr by swapping the streams'
// buffers, and restores the buffers and the number base on destruction (the narration leaves the
// streams in hexadecimal on purpose). Also a stream buffer that drops everything, for the fuzz
// targets and benchmarks that run the narration without reading it.
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

class StreamCapture {
  public:
    // SEPARATE keeps the two streams apart; ONE_CONSOLE puts both into one text, in the order a
    // student at a console sees them (then stdoutText holds everything and stderrText is empty).
    enum Mode { SEPARATE, ONE_CONSOLE };

    explicit StreamCapture(Mode mode = SEPARATE)
        : oldOut(std::cout.rdbuf(out.rdbuf())),
          oldErr(std::cerr.rdbuf(mode == ONE_CONSOLE ? out.rdbuf() : err.rdbuf())),
          outFlags(std::cout.flags()), errFlags(std::cerr.flags()) {}
    ~StreamCapture() {
        std::cout.rdbuf(oldOut);
        std::cerr.rdbuf(oldErr);
        std::cout.flags(outFlags);
        std::cerr.flags(errFlags);
    }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    std::string stdoutText() const { return out.str(); }
    std::string stderrText() const { return err.str(); }
    std::vector<std::string> stdoutLines() const { return splitLines(out.str()); }
    std::vector<std::string> stderrLines() const { return splitLines(err.str()); }
    void clear() {
        out.str("");
        err.str("");
    }

    static std::vector<std::string> splitLines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

  private:
    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* oldOut;
    std::streambuf* oldErr;
    std::ios::fmtflags outFlags;
    std::ios::fmtflags errFlags;
};

// Accepts and drops everything written to it.
class DiscardingBuffer : public std::streambuf {
  protected:
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};
