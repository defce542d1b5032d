// The memory-file reader on arbitrary bytes, entirely in memory: read them as a memory file, save
// that memory, read the saved text back; both readings must give the same memory. No file is
// touched, so the fuzzer's time goes to the reader and the writer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>

#include "sim/memory.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The fuzzer's bytes as a stream, read where they lie.
class InputBuffer : public std::streambuf {
  public:
    InputBuffer(const std::uint8_t* data, std::size_t size) {
        // The buffer is only read: get areas take non-const pointers for historical reasons.
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
        setg(begin, begin, begin + size);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    discardNarration();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two memories kept from run to run and cleared in place: cheaper than fresh 64 KB objects.
    static Memory memory;
    static Memory reloaded;
    std::memset(&memory[0], 0, Memory::SIZE);
    std::memset(&reloaded[0], 0, Memory::SIZE);
    // A stream of a few kilobytes never fails and is never too large: an exception here is a bug,
    // and the fuzzer reports it as a crash.
    InputBuffer buffer(data, size);
    std::istream input(&buffer);
    memory.loadFromStream(input, "fuzz input");
    std::stringstream saved;
    memory.saveToStream(saved);
    reloaded.loadFromStream(saved, "saved memory");
    // One memcmp rather than a loop: the fuzzer traces every comparison the target makes.
    if (std::memcmp(&memory[0], &reloaded[0], Memory::SIZE) != 0) __builtin_trap();
    return 0;
}
