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

std::map<std::size_t, std::string> notesByLine(const Assembly& assembly) {
    std::map<std::size_t, std::string> notes;
    for (const AssemblyError& error : assembly.errors) {
        if (error.lineNumber == 0) continue;
        std::string& note = notes[error.lineNumber];
        note += NOTE_INDENT + std::string("error: ") + error.message + "\n";
        if (!error.hint.empty()) note += NOTE_INDENT + error.hint + "\n";
    }
    for (const AssemblyWarning& warning : assembly.warnings)
        notes[warning.lineNumber] += NOTE_INDENT + std::string("warning: ") + warning.message + "\n";
    return notes;
}

// A file's blank lines never reach the assembler; the listing shows them as the file has them.
void blankRowsUpTo(std::size_t number, std::size_t& listedUpTo, const Assembly& assembly, std::string& text) {
    if (assembly.textLineCount == 0) return;
    for (; listedUpTo + 1 < number; ++listedUpTo)
        text += "\n";
}

} // namespace

std::string listingText(const Assembly& assembly) {
    const auto notes = notesByLine(assembly);
    std::string text;
    std::size_t listedUpTo = 0; // the number of the last line listed
    for (const AssembledLine& line : assembly.lines) {
        blankRowsUpTo(line.number, listedUpTo, assembly, text);
        listedUpTo = line.number;
        const std::string source = withoutLineEnd(line.source);
        const std::string address = isBlankOrComment(source) ? "    " : upperHex(line.address, 4);
        text += row(address, line.bytes, 0, source);
        for (std::size_t from = BYTES_PER_ROW; from < line.bytes.size(); from += BYTES_PER_ROW)
            text += row(upperHex((line.address + from) & 0xFFFF, 4), line.bytes, from, "");
        if (const auto note = notes.find(line.number); note != notes.end()) text += note->second;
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
