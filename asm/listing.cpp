#include "asm/listing.h"

#include <map>

#include "asm/hex_text.h"

namespace {

constexpr std::size_t BYTES_PER_ROW = 3;
constexpr std::size_t BYTE_COLUMN_WIDTH = BYTES_PER_ROW * 3 - 1;

std::string withoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string row(std::string address, const std::vector<std::uint8_t>& bytes, std::size_t from,
                const std::string& source) {
    std::string bytesText;
    for (std::size_t i = from; i < bytes.size() && i < from + BYTES_PER_ROW; ++i)
        bytesText += (bytesText.empty() ? "" : " ") + upperHex(bytes[i], 2);
    bytesText.resize(BYTE_COLUMN_WIDTH, ' ');
    std::string text = address + "  " + bytesText;
    if (!source.empty()) text += "   " + source;
    return withoutLineEnd(text) + "\n";
}

bool isBlankOrComment(const std::string& source) {
    const auto first = source.find_first_not_of(" \t\r");
    return first == std::string::npos || source[first] == ';';
}

// The notes listed under a line: its errors with their hints, and its warnings.
constexpr const char* NOTE_INDENT = "      ";

// By the index of the line in Assembly::lines: the lines of a macro's expansion share one number.
std::map<std::size_t, std::string> notesByLine(const Assembly& assembly) {
    std::map<std::size_t, std::string> notes;
    for (const AssemblyError& error : assembly.errors) {
        if (error.lineNumber == 0 || error.index == NOT_IN_A_LINE) continue;
        std::string& note = notes[error.index];
        note += NOTE_INDENT + std::string("error: ") + error.message + "\n";
        if (!error.hint.empty()) note += NOTE_INDENT + error.hint + "\n";
    }
    for (const AssemblyWarning& warning : assembly.warnings)
        notes[warning.index] += NOTE_INDENT + std::string("warning: ") + warning.message + "\n";
    return notes;
}

// A file's blank lines never reach the assembler; the listing shows them as the file has them.
void blankRowsUpTo(std::size_t number, std::size_t& listedUpTo, const Assembly& assembly, std::string& text) {
    if (assembly.textLineCount == 0) return;
    for (; listedUpTo + 1 < number; ++listedUpTo)
        text += "\n";
}

// Where the lines of an included file begin, and where the including file's lines go on.
std::string fileHeading(const AssembledLine& line, const Assembly& assembly) {
    std::string name = line.file;
    if (name.empty()) {
        const auto slash = assembly.sourcePath.find_last_of("/\\");
        name = assembly.sourcePath.empty() ? "the program" : assembly.sourcePath.substr(slash + 1);
    }
    return NOTE_INDENT + std::string("---- ") + name + "\n";
}

// A line of a macro's or a REPT's expansion is marked with one "+" per level.
std::string listedSource(const AssembledLine& line) {
    const std::string source = withoutLineEnd(line.source);
    return line.expansionDepth == 0 ? source : std::string(line.expansionDepth, '+') + " " + source;
}

} // namespace

std::string listingText(const Assembly& assembly) {
    const auto notes = notesByLine(assembly);
    std::string text;
    std::size_t listedUpTo = 0; // the number of the last line listed
    const std::string* file = nullptr;
    for (std::size_t index = 0; index < assembly.lines.size(); ++index) {
        const AssembledLine& line = assembly.lines[index];
        if (line.file.empty()) blankRowsUpTo(line.number, listedUpTo, assembly, text);
        listedUpTo = line.number;
        // An expansion stands under its call, wherever its macro was defined.
        if (line.expansionDepth == 0) {
            if (file && *file != line.file) text += fileHeading(line, assembly);
            file = &line.file;
        }
        const std::string source = listedSource(line);
        const bool noAddress = isBlankOrComment(source) || line.skipped;
        text += row(noAddress ? "    " : upperHex(line.address, 4), line.bytes, 0, source);
        for (std::size_t from = BYTES_PER_ROW; from < line.bytes.size(); from += BYTES_PER_ROW)
            text += row(upperHex((line.address + from) & 0xFFFF, 4), line.bytes, from, "");
        if (const auto note = notes.find(index); note != notes.end()) text += note->second;
    }
    if (assembly.ok()) blankRowsUpTo(assembly.textLineCount + 1, listedUpTo, assembly, text);
    const std::size_t size = assembly.size();
    text += "Total size: " + std::to_string(size) + (size == 1 ? " byte\n" : " bytes\n");
    return text;
}

std::string symbolTableText(const Assembly& assembly) {
    if (assembly.symbols.empty()) return "Symbols: none\n";
    std::string text = "Symbols:\n";
    for (const auto& [name, value] : assembly.symbols)
        text += upperHex(value, 4) + "  " + name + "\n";
    return text;
}
