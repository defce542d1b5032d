#include "debug/trace.h"

#include <cstdio>
#include <span>

#include "asm/disassembler.h"

std::string TraceEntry::instruction() const {
    char text[32];
    if (interrupt) {
        std::snprintf(text, sizeof text, "interrupt from %04X", pc);
        return text;
    }
    return disassemble(std::span<const std::uint8_t>(bytes, size), pc).text;
}

void Trace::restart() {
    next = count = 0;
    stepCount = 0;
}

void Trace::afterStep(const WatchedStep& step) {
    if (ring.size() != depth) ring.resize(depth);
    TraceEntry& entry = ring[next];
    const RegisterValues& r = step.after;
    entry = {++stepCount,
             step.pc,
             step.interrupt,
             step.size,
             {step.bytes[0], step.bytes[1], step.bytes[2]},
             r.a,
             r.b,
             r.c,
             r.d,
             r.e,
             r.h,
             r.l,
             r.flags,
             r.sp,
             static_cast<std::uint8_t>(step.tStates)};
    next = (next + 1) % depth;
    if (count < depth) ++count;
}

void Trace::dropNewest() {
    if (count == 0) return;
    next = (next + depth - 1) % depth;
    --count;
    --stepCount;
}

std::string Trace::csvLine(const TraceEntry& entry) {
    std::string bytes;
    for (std::size_t i = 0; i < entry.size; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", entry.bytes[i]);
        bytes += byte;
    }
    std::string instruction = entry.instruction();
    if (instruction.find_first_of(",\"") != std::string::npos) instruction = "\"" + instruction + "\"";
    char registers[96];
    std::snprintf(registers, sizeof registers, "%02X,%02X,%02X,%02X,%02X,%02X,%02X,%04X,%02X,%u", entry.a,
                  entry.b, entry.c, entry.d, entry.e, entry.h, entry.l, entry.sp, entry.flags, entry.tStates);
    char head[32];
    std::snprintf(head, sizeof head, "%llu,%04X,", static_cast<unsigned long long>(entry.step), entry.pc);
    return head + bytes + "," + instruction + "," + registers;
}

std::string Trace::csv() const {
    std::string out = std::string(CSV_HEADER) + "\n";
    for (std::size_t i = 0; i < count; ++i)
        out += csvLine(at(i)) + "\n";
    return out;
}
