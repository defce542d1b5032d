#pragma once
// Shared by the fuzz targets: the narration goes to a sink that discards it, so the fuzzer spends
// its time in the code under test rather than in terminal output.
#include <iostream>
#include <streambuf>

class DiscardingBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

inline void discardNarration() {
    static DiscardingBuffer sink;
    std::cout.rdbuf(&sink);
    std::cerr.rdbuf(&sink);
}
