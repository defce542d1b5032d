// The memory-file reader on arbitrary file contents; then a save and a reload must give back the
// same memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

#include "sim/memory.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string scratchFile(const char* role) {
    return "/tmp/kestrin_fuzz_memory_" + std::to_string(::getpid()) + "_" + role + ".csv";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    discardNarration();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string input = scratchFile("in");
    static const std::string saved = scratchFile("saved");
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    static Memory memory;
    static Memory reloaded;
    memory = Memory{};
    reloaded = Memory{};
    try {
        memory.loadFromFile(input);
    } catch (const std::exception&) {
        return 0;
    }
    memory.saveToFile(saved);
    reloaded.loadFromFile(saved);
    // One memcmp rather than a loop: the fuzzer traces every comparison the target makes.
    if (std::memcmp(&memory[0], &reloaded[0], Memory::SIZE) != 0) __builtin_trap();
    return 0;
}
