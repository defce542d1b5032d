#include "asm/program_loader.h"

#include <iostream>

#include "asm/assembler.h"
#include "asm/source_file.h"
#include "log/console_log.h"

namespace {

// The loaders' messages are plain lines on standard error, not tagged narration; the narration
// so far is flushed first so the two streams read in order.
void report(const std::string& text) {
    std::cout.flush();
    std::cerr << text << std::endl;
}

// Every error in line order, each as "Error in line: ", the line, the message and its hint.
[[noreturn]] void fail(Assembly assembly) {
    const AssemblyError& first = *assembly.error;
    if (first.lineNumber == 0) {
        report("Error: No Code Found ... ");
        throw LoadError(first.message);
    }
    std::string text;
    for (const AssemblyError& error : assembly.errors) {
        if (!text.empty()) text += "\n";
        text += "Error in line: " + error.line + "\n" + error.message;
        if (!error.hint.empty()) text += "\n" + error.hint;
    }
    report(text);
    throw LoadError(std::move(assembly));
}

} // namespace

std::uint16_t writeProgramBytes(const ByteWriter& write, const std::vector<PlacedByte>& bytes,
                                std::uint16_t start) {
    std::uint16_t end = start;
    for (const PlacedByte& byte : bytes) {
        write(byte.address, byte.value);
        logDisplay("Loaded at: ", byte.address, byte.value, WORD_BYTE);
        end = static_cast<std::uint16_t>(byte.address + 1u);
    }
    return end;
}

LoadError::LoadError(Assembly assembly)
    : std::runtime_error(assembly.error->message), line(assembly.error->line),
      number(assembly.error->lineNumber), why(assembly.error->hint),
      failed(std::make_shared<const Assembly>(std::move(assembly))) {}

void ProgramLoader::insertData(const std::string&) {}

Assembly ProgramLoader::loadFile(const ByteWriter& write, const std::string& fileName, std::uint16_t& start,
                                 Syntax syntax, NumberRadix radix, AssemblyProgress progress) {
    NumberedLines source;
    try {
        source = readSourceLines(fileName);
    } catch (const SourceFileError& error) {
        report(error.what());
        throw LoadError("Cannot open the file: " + fileName + " (" + error.cause() + ")");
    }
    // A file of blank lines only holds a program without instructions, not no program: the
    // assembler gets its first blank line, so it loads and writes nothing.
    if (source.lines.empty() && source.total > 0) {
        source.lines.emplace_back();
        source.numbers.push_back(1);
    }
    return load(write, source.lines,
                {start, syntax, radix, std::move(source.numbers), /*textLineCount=*/source.total,
                 std::move(progress), /*sourcePath=*/fileName},
                start);
}

Assembly ProgramLoader::loadLines(const ByteWriter& write, const std::vector<std::string>& lines,
                                  std::uint16_t& start, Syntax syntax, NumberRadix radix,
                                  std::vector<std::size_t> shownLineNumbers, AssemblyProgress progress) {
    return load(write, lines, {start, syntax, radix, std::move(shownLineNumbers), 0, std::move(progress)},
                start);
}

Assembly ProgramLoader::load(const ByteWriter& write, const std::vector<std::string>& lines,
                             const AssemblyOptions& options, std::uint16_t& start) {
    Assembly assembly = assemble(lines, options);
    if (!assembly.ok()) fail(std::move(assembly));
    start = writeProgramBytes(write, assembly.bytes, start);
    symbolTable = SymbolTable(assembly.symbols.begin(), assembly.symbols.end());
    return assembly;
}
