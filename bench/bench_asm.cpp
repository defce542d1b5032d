// Speed of the assembler, pure step only (no memory writes, no narration).
//
// BM_AssembleProgram/standard and /extended: source lines per second assembling a 10,000-line
// program with labels, jumps, immediates and comments (the extended one also with a label on
// every fourth instruction line, DB data and expressions). Their ratio is what the extended
// syntax costs.
// BM_TenMegabyteLine: one line of 10 MB, in three shapes: one huge name (an undefined symbol),
// five million operands, and a DB of five million values in the extended syntax. Bytes per second
// against the 10,000-line program's shows whether a long line is as cheap per byte as many short
// ones (it must grow linearly).
// BM_ReadAndAssembleFile: the 10,000-line program read from a file and assembled, as a load does,
// alone and after 15 MB of blank lines. Their ratio is what the blank lines cost, which must be
// small: a load costs what the source holds, not its bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "asm/assembly.h"
#include "asm/source_file.h"

namespace {

constexpr int PROGRAM_LINES = 10'000;
constexpr std::size_t LINE_BYTES = 10'000'000;

std::vector<std::string> program(Syntax syntax) {
    const bool extended = syntax == Syntax::EXTENDED;
    std::vector<std::string> lines;
    lines.reserve(PROGRAM_LINES);
    for (int i = 0; lines.size() < PROGRAM_LINES; ++i) {
        const std::string label = "L" + std::to_string(i);
        if (extended) {
            lines.push_back(label + ": mvi a, " + std::to_string(i % 200) + "+1 ; load");
            lines.push_back("        lxi h, " + label + "+2");
            lines.push_back("        db 1, 2, 'x', \"ab\"");
            lines.push_back("        jnz " + label);
        } else {
            lines.push_back(label + ":");
            lines.push_back("MVI A, " + std::to_string(i % 200) + " ; load");
            lines.push_back("LXI H, 2000H");
            lines.push_back("JNZ " + label);
        }
    }
    return lines;
}

std::size_t bytesOf(const std::vector<std::string>& lines) {
    std::size_t bytes = 0;
    for (const std::string& line : lines)
        bytes += line.size() + 1;
    return bytes;
}

void BM_AssembleProgram(benchmark::State& state, Syntax syntax) {
    const auto lines = program(syntax);
    for (auto _ : state) {
        const Assembly assembly = assemble(lines, {0, syntax});
        if (!assembly.ok()) state.SkipWithError(assembly.error->message.c_str());
        benchmark::DoNotOptimize(assembly.bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * PROGRAM_LINES);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytesOf(lines)));
}
BENCHMARK_CAPTURE(BM_AssembleProgram, standard, Syntax::STANDARD)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AssembleProgram, extended, Syntax::EXTENDED)->Unit(benchmark::kMillisecond);

void BM_TenMegabyteLine(benchmark::State& state, std::string head, std::string unit, Syntax syntax) {
    std::string line = head;
    while (line.size() + unit.size() <= LINE_BYTES)
        line += unit;
    const std::vector<std::string> lines = {line};
    for (auto _ : state) {
        const Assembly assembly = assemble(lines, {0, syntax});
        benchmark::DoNotOptimize(assembly.error);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK_CAPTURE(BM_TenMegabyteLine, name, std::string("MVI A, "), std::string("X"), Syntax::STANDARD)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TenMegabyteLine, operands, std::string("RET "), std::string("A,"), Syntax::STANDARD)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TenMegabyteLine, data, std::string("DB "), std::string("1,"), Syntax::EXTENDED)
    ->Unit(benchmark::kMillisecond);

void BM_ReadAndAssembleFile(benchmark::State& state, std::size_t blankLines) {
    const auto path = std::filesystem::temp_directory_path() / "kestrin_bench_load.asm";
    {
        std::ofstream file(path, std::ios::binary);
        file << std::string(blankLines, '\n');
        for (const std::string& line : program(Syntax::STANDARD))
            file << line << '\n';
    }
    for (auto _ : state) {
        const NumberedLines read = readSourceLines(path.string());
        const Assembly assembly =
            assemble(read.lines, {0, Syntax::STANDARD, NumberRadix::DECIMAL, read.numbers, read.total});
        if (!assembly.ok()) state.SkipWithError(assembly.error->message.c_str());
        benchmark::DoNotOptimize(assembly.bytes.data());
    }
    std::filesystem::remove(path);
}
BENCHMARK_CAPTURE(BM_ReadAndAssembleFile, program, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAndAssembleFile, after_15MB_of_blank_lines, 15'000'000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
