#pragma once
// Table-driven instruction tests: a machine state before, the instruction's bytes at pc, the state
// after, and the narration as a student reads it on a console that shows both streams. Each instruction
// group's test file owns one table; the coverage test reads all of them to show that every opcode value is
// exercised.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/kestrin.h"
#include "tests/stream_capture.h"

// How a failing comparison shows the registers: as the STATE line, plus the interrupt state.
inline void PrintTo(const RegisterValues& r, std::ostream* out) {
    char text[128];
    std::snprintf(
        text, sizeof text,
        "A=%02X B=%02X C=%02X D=%02X E=%02X H=%02X L=%02X PC=%04X SP=%04X FLAGS=%02X HALTED=%d IE=%d "
        "MASK=%02X",
        r.a, r.b, r.c, r.d, r.e, r.h, r.l, r.pc, r.sp, r.flags, r.halted ? 1 : 0, r.interruptsEnabled,
        r.interruptMask);
    *out << text;
}

namespace simtest {

using Cells = std::vector<std::pair<std::uint16_t, std::uint8_t>>;

// The state of the machine that an instruction can change.
struct Machine {
    std::uint8_t a = 0, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
    std::uint8_t flags = 0;
    std::uint16_t sp = 0xFFFF;
    std::uint16_t pc = 0x0100;
    bool halted = false;
    std::uint8_t interruptsEnabled = 0;
    std::uint8_t interruptMask = 0;
    // Before: cells to fill. After: cells that differ from before; every other cell must not change.
    Cells memory = {};

    RegisterValues registers() const {
        return {a, b, c, d, e, h, l, flags, sp, pc, interruptsEnabled, interruptMask, halted, {}};
    }
};

struct SimCase {
    std::string name;
    std::vector<std::uint8_t> program; // placed at before.pc
    Machine before;
    Machine after;
    // The console after the two lines of the fetch ("Reading Memory[pc]: op", "Executing Opcode:
    // op"), which every step begins with. A MEMORY or REGISTER line of the console log is
    // registerLoad(...) or memoryLoad(...), written on standard error, followed by its standard-
    // output part: nothing or extraPart(...), and the end of line.
    std::vector<std::string> console;
    CpuRules rules = CpuRules::KESTRIN;
};

inline std::string hex(unsigned value) {
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// Narration pieces, as the console log and the narrated memory write them.
inline std::string readLine(unsigned address, unsigned value) {
    return "Reading Memory[" + hex(address) + "]: " + hex(value);
}
inline std::string writeLine(unsigned address, unsigned value) {
    return "Memory{" + hex(address) + "} = " + hex(value);
}
// The standard-error part of logValue at REGISTER and MEMORY level.
inline std::string registerLoad(const std::string& message, unsigned value) {
    return "[REGISTER - Load] " + message + " Register-value: [ " + hex(value) + " ]";
}
inline std::string memoryLoad(const std::string& message, unsigned value) {
    return "[MEMORY - Load] " + message + " Memory-value: [ " + hex(value) + " ]";
}
// The standard-output part of logValue: " <-- [ extra ]" or nothing.
inline std::string extraPart(unsigned extra) {
    return extra == 0 ? "" : " <-- [ " + hex(extra) + " ]";
}
inline std::string memoryAccess(const std::string& message, unsigned address, unsigned data) {
    std::string line = "[MEMORY] " + message;
    if (address != 0) line += " Address: { " + hex(address) + " } ";
    if (data != 0) line += " Data : [ " + hex(data) + " ] ";
    return line;
}
inline std::string display(const std::string& widths, unsigned first, unsigned second) {
    return "Display { " + widths + " } >> a: { " + hex(first) + " } b: { " + hex(second) + " }";
}

// The registers as a test writes them: B 0x0B, C 0x0C, D 0x0D, E 0x0E, H 0x20, L 0x40, A 0x0A; so
// M is the cell 0x2040.
inline Machine withRegisters(Machine machine) {
    machine.b = 0x0B;
    machine.c = 0x0C;
    machine.d = 0x0D;
    machine.e = 0x0E;
    machine.h = 0x20;
    machine.l = 0x40;
    machine.a = 0x0A;
    return machine;
}

constexpr char LETTERS[] = "BCDEHLMA";
// The register code of a letter in the 8085's numbering (B 0 ... M 6, A 7).
inline unsigned codeOf(char letter) {
    return static_cast<unsigned>(std::string(LETTERS).find(letter));
}
// The registers that are not M, in code order.
constexpr char REGISTERS[] = "BCDEHLA";

inline std::uint8_t& registerOf(Machine& machine, char letter) {
    switch (letter) {
    case 'B': return machine.b;
    case 'C': return machine.c;
    case 'D': return machine.d;
    case 'E': return machine.e;
    case 'H': return machine.h;
    case 'L': return machine.l;
    default: return machine.a;
    }
}

// An opcode from its bit fields, e.g. op(0x40 | to << 3 | from).
inline std::uint8_t op(unsigned value) {
    return static_cast<std::uint8_t>(value);
}

// The registers of withRegisters, with a and flags as given and M (2040h) holding 4Dh.
inline Machine state(std::uint8_t a, std::uint8_t flags, std::uint16_t pc = 0x100) {
    Machine m = withRegisters({.flags = flags, .pc = pc, .memory = {{0x2040, 0x4D}}});
    m.a = a;
    return m;
}

// Only a and flags set.
inline Machine accumulator(std::uint8_t a, std::uint8_t flags, std::uint16_t pc = 0x100) {
    return {.a = a, .flags = flags, .pc = pc};
}

// One case per register B to L for an instruction "10 ooo sss": base | sss, the register holding
// `operand` before and `operandAfter` after; a and flags before and after; the console lines by the
// register's letter.
struct Family {
    std::string mnemonic;
    std::uint8_t base;
    std::uint8_t a, flags, operand;
    std::uint8_t aAfter, flagsAfter, operandAfter;
    std::function<std::vector<std::string>(const std::string& letter)> console;
};

inline void addFamily(std::vector<SimCase>& table, const Family& family) {
    for (char r : std::string("BCDEHL")) {
        Machine before = state(family.a, family.flags);
        registerOf(before, r) = family.operand;
        Machine after = state(family.aAfter, family.flagsAfter, 0x101);
        registerOf(after, r) = family.operandAfter;
        table.push_back({family.mnemonic + " " + r,
                         {op(family.base | codeOf(r))},
                         before,
                         after,
                         family.console(std::string(1, r))});
    }
}

// A program placed at `at`, with pc on its first byte.
inline void place(kestrin& sim, std::uint16_t at, const std::vector<std::uint8_t>& program) {
    for (std::size_t i = 0; i < program.size(); ++i)
        sim.memory()[static_cast<std::uint16_t>(at + i)] = program[i];
    sim.pc = at;
}

// Places the program and runs `steps` instructions of it.
inline void run(kestrin& sim, std::uint16_t at, const std::vector<std::uint8_t>& program, int steps) {
    place(sim, at, program);
    for (int i = 0; i < steps; ++i)
        sim.executeNext();
}

inline void load(kestrin& sim, const Machine& machine) {
    sim.assign(machine.registers());
    for (const auto& [address, value] : machine.memory)
        sim.memory()[address] = value;
}

inline void expectMachine(const kestrin& sim, const Machine& want) {
    EXPECT_EQ(sim.values(), want.registers());
}

// Compares line lists and names the first line that differs.
inline void expectLines(const std::vector<std::string>& got, const std::vector<std::string>& want,
                        const char* stream = "stdout") {
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        const std::string gotLine = i < got.size() ? got[i] : "<missing>";
        const std::string wantLine = i < want.size() ? want[i] : "<missing>";
        if (gotLine != wantLine) {
            ADD_FAILURE() << stream << " line " << i + 1 << " differs\n  got:  \"" << gotLine
                          << "\"\n  want: \"" << wantLine << "\"";
            return;
        }
    }
}

// The console's lines taken apart into the two streams: the standard-error fragment of each
// MEMORY or REGISTER line (up to the closing bracket of its value) and everything else.
struct Streams {
    std::vector<std::string> out;
    std::string err;
};

inline Streams splitStreams(const std::vector<std::string>& console) {
    Streams streams;
    for (const std::string& line : console) {
        std::size_t fragmentEnd = 0;
        for (const char* value : {" Register-value: [ ", " Memory-value: [ "}) {
            const bool tagged =
                line.rfind("[REGISTER - Load] ", 0) == 0 || line.rfind("[MEMORY - Load] ", 0) == 0;
            const std::size_t at = line.find(value);
            if (tagged && at != std::string::npos && fragmentEnd == 0) fragmentEnd = line.find(" ]", at) + 2;
        }
        streams.err += line.substr(0, fragmentEnd);
        streams.out.push_back(line.substr(fragmentEnd));
    }
    return streams;
}

inline void placeCase(kestrin& sim, const SimCase& test) {
    sim.setRules(test.rules);
    load(sim, test.before);
    for (std::size_t i = 0; i < test.program.size(); ++i)
        sim.memory()[static_cast<std::uint16_t>(test.before.pc + i)] = test.program[i];
}

// The fetch's two lines, then the instruction's own.
inline std::vector<std::string> expectedConsole(const SimCase& test) {
    std::vector<std::string> lines = {"Reading Memory[" + hex(test.before.pc) + "]: " + hex(test.program[0]),
                                      "Executing Opcode: " + hex(test.program[0])};
    lines.insert(lines.end(), test.console.begin(), test.console.end());
    return lines;
}

// The step once more with both streams on one console: the lines in the order a student reads.
inline void expectConsole(const SimCase& test) {
    StreamCapture capture(StreamCapture::ONE_CONSOLE);
    kestrin sim;
    placeCase(sim, test);
    sim.executeNext();
    const std::vector<std::string> lines = capture.stdoutLines();
    expectLines(lines, expectedConsole(test), "console");
}

inline void runCase(const SimCase& test) {
    SCOPED_TRACE(test.name);
    expectConsole(test);
    StreamCapture capture;
    kestrin sim;
    placeCase(sim, test);
    std::vector<std::uint8_t> expectedMemory(sim.memory().size());
    for (std::size_t i = 0; i < expectedMemory.size(); ++i)
        expectedMemory[i] = sim.memory()[i];
    for (const auto& [address, value] : test.after.memory)
        expectedMemory[address] = value;

    sim.executeNext();

    expectMachine(sim, test.after);
    for (std::size_t i = 0; i < expectedMemory.size(); ++i)
        if (sim.memory()[i] != expectedMemory[i]) {
            ADD_FAILURE() << "memory " << hex(static_cast<unsigned>(i)) << " is " << hex(sim.memory()[i])
                          << ", want " << hex(expectedMemory[i]);
            break;
        }
    // And with the streams kept apart, each holds its part.
    const Streams streams = splitStreams(expectedConsole(test));
    expectLines(capture.stdoutLines(), streams.out);
    EXPECT_EQ(capture.stderrText(), streams.err);
}

inline void runTable(const std::vector<SimCase>& table) {
    for (const SimCase& test : table)
        runCase(test);
}

// The tables of the instruction groups.
const std::vector<SimCase>& dataTransferCases();
const std::vector<SimCase>& arithmeticCases();
const std::vector<SimCase>& logicalCases();
const std::vector<SimCase>& branchCases();
const std::vector<SimCase>& stackIoControlCases();
const std::vector<SimCase>& undefinedOpcodeCases();

// A machine whose memory holds exactly these cells (before: the cells to fill; after: the cells
// that changed), e.g. withCells(state(0x0A, 0x01), {{0x2040, 0xFF}}).
inline Machine withCells(Machine machine, Cells cells) {
    machine.memory = std::move(cells);
    return machine;
}

} // namespace simtest
