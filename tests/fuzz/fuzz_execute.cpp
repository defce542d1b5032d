// Random machine code: the input fills memory from address 0 (the rest stays zero) and the machine
// executes 10,000 instructions from there, quietly, under each set of CPU rules. With the undo
// journal on, stepping back over every one of them must give back the machine it started as,
// registers and all 65,536 bytes of memory.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "sim/kestrin.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    discardNarration();
    return 0;
}

namespace {

constexpr std::uint64_t STEPS = 10000;

auto registersOf(const kestrin& machine) {
    return std::make_tuple(machine.a, machine.b, machine.c, machine.d, machine.e, machine.h, machine.l,
                           machine.flags, machine.sp.get(), machine.pc, machine.isHalted(), machine.tStates(),
                           machine.interruptsEnabled);
}

void runAndUndo(kestrin& machine, const std::uint8_t* data, std::size_t size, CpuRules rules) {
    static std::array<std::uint8_t, Memory::SIZE> start;
    machine.setRules(rules);
    machine.reset();
    Memory& memory = machine.memory();
    start.fill(0);
    std::memcpy(start.data(), data, std::min(size, start.size()));
    for (std::size_t i = 0; i < start.size(); ++i)
        memory[i] = start[i];
    const auto before = registersOf(machine);

    for (std::uint64_t step = 0; step < STEPS; ++step)
        machine.executeNext();
    while (machine.stepBack()) {
    }
    if (registersOf(machine) != before) __builtin_trap();
    for (std::size_t i = 0; i < start.size(); ++i)
        if (memory[i] != start[i]) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kestrin machine;
    static const bool setUp = [] {
        machine.setNarration(false);
        machine.setJournal(true);
        return true;
    }();
    (void)setUp;
    for (const CpuRules rules : {CpuRules::KESTRIN, CpuRules::INTEL_8085})
        runAndUndo(machine, data, size, rules);
    return 0;
}
