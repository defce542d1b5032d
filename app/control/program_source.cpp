#include "app/control/program_source.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "asm/assembly.h"
#include "asm/editor_lines.h"
#include "asm/program_image.h"
#include "asm/program_loader.h"
#include "asm/source_file.h"
#include "io/file_writer.h"
#include "sim/kestrin.h"

namespace {

constexpr std::string_view HINT_PREFIX = "hint: ";

// A file's blank lines never reach the assembler. The File View shows them again between the lines
// around them, but a longer run of them only up to this many rows: the line numbers beside the
// rows show the rest, and a file of millions of blank lines costs the window no more than its
// content.
constexpr int MAX_BLANK_ROWS = 8;

std::string lineOrigin(const AssembledLine& line) {
    if (line.expansionDepth > 0) return std::string(line.expansionDepth, '+');
    return line.file.empty() ? "" : line.file + ":" + std::to_string(line.fileLine);
}

// The program in memory line by line: each line's number as the user sees it in the file or the
// editor (the editor's blank and comment lines were never handed over), its address and its text.
std::vector<ListedLine> listedLines(const Assembly& program) {
    std::vector<ListedLine> listed;
    listed.reserve(program.lines.size());
    int previous = 0;
    for (const AssembledLine& line : program.lines) {
        const int number = static_cast<int>(line.number);
        if (program.textLineCount > 0)
            for (int blank = previous + 1; blank < number && blank <= previous + MAX_BLANK_ROWS; ++blank)
                listed.push_back({blank, std::nullopt, ""});
        const auto address = line.bytes.empty() ? std::nullopt : std::optional<std::uint16_t>(line.address);
        listed.push_back({number, address, line.source, lineOrigin(line)});
        previous = number;
    }
    return listed;
}

std::string withoutHintPrefix(std::string hint) {
    if (hint.starts_with(HINT_PREFIX)) hint.erase(0, HINT_PREFIX.size());
    return hint;
}

LoadFailure describe(const LoadError& error) {
    LoadFailure failure;
    failure.message = error.what();
    failure.lineNumber = static_cast<int>(error.lineNumber());
    failure.lineText = error.failingLine();
    failure.hint = withoutHintPrefix(error.hint());
    const Assembly* failed = error.assembly();
    if (failed == nullptr) return failure;
    for (const AssemblyError& each : failed->errors)
        failure.errors.push_back(
            {each.message, static_cast<int>(each.lineNumber), each.line, withoutHintPrefix(each.hint)});
    failure.lines = listedLines(*failed);
    for (ListedLine& line : failure.lines)
        line.address.reset(); // nothing of a failed program is in memory
    return failure;
}

// Load File takes assembly source, Intel HEX and binary images: a .hex, .ihx or .bin extension
// decides, otherwise the content. A file that cannot be read is left to the assembly loader, which
// reports why.
ProgramFormat fileFormat(const std::string& path) {
    try {
        return formatByContent(path, readFileBytes(path, MAX_SOURCE_BYTES));
    } catch (const SourceFileError&) {
        return formatByExtension(path);
    }
}

void loadFile(kestrin& simulator, const ProgramSource& source, std::uint16_t start,
              const AssemblyProgress& progress) {
    const ProgramFormat format = fileFormat(source.path);
    if (format == ProgramFormat::ASSEMBLY)
        simulator.loadProgramFile(source.path, start, source.syntax, source.radix, progress);
    else
        simulator.loadProgramImage(source.path, format);
}

// A program written for another 8085 tool fails in the standard syntax on its first label or
// directive; whether the extended syntax takes it is worth saying beside the error. Only a
// program that was read and assembled is tried (not a file that could not be read, nor an image),
// and only on paper: nothing is written into memory.
bool assemblesInExtendedSyntax(const ProgramSource& source, const LoadError& error, std::uint16_t start,
                               const AssemblyProgress& progress) {
    if (source.syntax != Syntax::STANDARD || error.assembly() == nullptr) return false;
    try {
        if (source.kind == ProgramSource::Kind::FILE && fileFormat(source.path) != ProgramFormat::ASSEMBLY)
            return false;
        const std::vector<std::string> lines =
            source.kind == ProgramSource::Kind::FILE ? readSourceLines(source.path).lines : source.lines;
        return assemble(lines, {start, Syntax::EXTENDED, source.radix, {}, 0, progress}).ok();
    } catch (const std::exception&) {
        return false; // the file changed or vanished since, or the user cancelled: nothing to suggest
    }
}

} // namespace

const char* notAFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(utf8Path(path), error);
    switch (status.type()) {
    case std::filesystem::file_type::fifo: return "a FIFO (named pipe), not a file";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block: return "a device, not a file";
    case std::filesystem::file_type::socket: return "a socket, not a file";
    default: return nullptr;
    }
}

ProgramSource ProgramSource::file(std::string path, Syntax syntax, NumberRadix radix) {
    ProgramSource source;
    source.kind = Kind::FILE;
    source.path = std::move(path);
    source.syntax = syntax;
    source.radix = radix;
    return source;
}

ProgramSource ProgramSource::editor(std::string_view text, Syntax syntax, NumberRadix radix) {
    ProgramSource source;
    source.kind = Kind::EDITOR;
    source.syntax = syntax;
    source.radix = radix;
    NumberedLines collected = collectNumberedEditorLines(text, syntax);
    source.lines = std::move(collected.lines);
    source.lineNumbers = std::move(collected.numbers);
    return source;
}

LoadOutcome loadSource(kestrin& simulator, const ProgramSource& source, std::uint16_t start,
                       const AssemblyProgress& progress) {
    if (source.isNone()) return LoadFailure{"No program to load", 0, "", "", {}, {}};
    if (source.kind == ProgramSource::Kind::FILE)
        if (const char* what = notAFile(source.path))
            return LoadFailure{"Cannot open the file: " + source.path + " (" + what + ")",
                               0,
                               "",
                               "Choose a program file.",
                               {},
                               {}};
    if (source.kind == ProgramSource::Kind::EDITOR && source.lines.empty())
        return LoadFailure{
            NO_VALID_INSTRUCTIONS, 0, "", "Type at least one instruction, for example HLT.", {}, {}};
    // The loader writes nothing unless the whole program assembled, so a failure leaves memory as
    // it was.
    try {
        if (source.kind == ProgramSource::Kind::FILE)
            loadFile(simulator, source, start, progress);
        else
            simulator.loadProgramLines(source.lines, start, source.syntax, source.radix, source.lineNumbers,
                                       progress);
    } catch (const LoadError& error) {
        LoadFailure failure = describe(error);
        failure.assemblesInExtendedSyntax = assemblesInExtendedSyntax(source, error, start, progress);
        return failure;
    }
    return listedLines(simulator.loadedProgram());
}

std::vector<SourceError> programWarnings(const Assembly& program) {
    std::vector<SourceError> warnings;
    for (const AssemblyWarning& warning : program.warnings)
        warnings.push_back({warning.message, static_cast<int>(warning.lineNumber), warning.line, ""});
    return warnings;
}

bool LoadFailure::isFailingLine(int number) const {
    return std::any_of(errors.begin(), errors.end(),
                       [number](const SourceError& error) { return error.lineNumber == number; });
}
