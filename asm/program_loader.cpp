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

[[noreturn]] void fail(const AssemblyError& error) {
    if (error.lineNumber == 0) {
        report("Error: No Code Found ... ");
        throw LoadError(error.message);
    }
    std::string text = "Error in line: " + error.line + "\n" + error.message;
    if (!error.hint.empty()) text += "\n" + error.hint;
    report(text);
    throw LoadError(error.message, error.line, error.lineNumber, error.hint);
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

void ProgramLoader::insertData(const std::string&) {}

Assembly ProgramLoader::loadFile(const ByteWriter& write, const std::string& fileName, std::uint16_t& start,
                                 Syntax syntax) {
    std::vector<std::string> lines;
    try {
        lines = readSourceLines(fileName);
    } catch (const SourceFileError& error) {
        report(error.what());
        throw LoadError("Cannot open the file: " + fileName + " (" + error.cause() + ")");
    }
    return loadLines(write, lines, start, syntax);
}

Assembly ProgramLoader::loadLines(const ByteWriter& write, const std::vector<std::string>& lines,
                                  std::uint16_t& start, Syntax syntax) {
    Assembly assembly = assemble(lines, {start, syntax});
    if (!assembly.ok()) fail(*assembly.error);
    start = writeProgramBytes(write, assembly.bytes, start);
    symbolTable = SymbolTable(assembly.symbols.begin(), assembly.symbols.end());
    return assembly;
}
