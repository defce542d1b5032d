#include "asm/macro_text.h"

#include <stdexcept>

#include "asm/ascii.h"
#include "asm/assembler.h"
#include "asm/extended_syntax.h"
#include "asm/instruction_table.h"
#include "asm/source_expansion.h"

namespace {

bool isWordCharacter(char c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '.' || c == '?' || c == '@';
}

// Reads the word starting at position (none when no word starts there) and moves past it.
std::string wordAt(const std::string& text, std::size_t& position) {
    const std::size_t start = position;
    while (position < text.size() && isWordCharacter(text[position]))
        ++position;
    return text.substr(start, position - start);
}

void skipBlanks(const std::string& text, std::size_t& position) {
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t'))
        ++position;
}

bool isKnownWord(const std::string& upper, const std::function<bool(const std::string&)>& isMacro) {
    return findExtendedInstruction(upper) || isDirective(upper) || isExpansionWord(upper) || isMacro(upper);
}

std::string trimmed(std::string text) {
    trim(text);
    return text;
}

} // namespace

MacroWords macroWords(const std::string& prepared, const std::function<bool(const std::string&)>& isMacro) {
    MacroWords words;
    std::size_t position = 0;
    std::string first = wordAt(prepared, position);
    skipBlanks(prepared, position);
    if (!first.empty() && position < prepared.size() && prepared[position] == ':') {
        words.label = first;
        ++position;
        skipBlanks(prepared, position);
        first = wordAt(prepared, position);
        skipBlanks(prepared, position);
    } else if (!first.empty()) {
        std::size_t after = position;
        const std::string second = upperCaseAscii(wordAt(prepared, after));
        if (second == "MACRO" || (isMacro(second) && !isKnownWord(upperCaseAscii(first), isMacro))) {
            words.label = first;
            first = second;
            position = after;
            skipBlanks(prepared, position);
        }
    }
    words.word = upperCaseAscii(first);
    words.operands = trimmed(prepared.substr(position));
    return words;
}

bool isSingleWord(const std::string& text) {
    std::size_t position = 0;
    return !text.empty() && !isAsciiDigit(text[0]) && wordAt(text, position) == text;
}

std::vector<std::string> splitArguments(const std::string& operands) {
    std::vector<std::string> arguments;
    if (trimmed(operands).empty()) return arguments;
    std::string current;
    char quote = 0;
    int depth = 0;
    for (const char c : operands) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth <= 0) {
            arguments.push_back(trimmed(current));
            current.clear();
            continue;
        }
        current += c;
    }
    arguments.push_back(trimmed(current));
    return arguments;
}

std::string substituteWords(const std::string& line, const Substitutions& replace) {
    std::string result;
    result.reserve(line.size());
    char quote = 0;
    for (std::size_t position = 0; position < line.size();) {
        const char c = line[position];
        if (quote || c == '"' || c == '\'' || !isWordCharacter(c)) {
            if (quote && c == quote)
                quote = 0;
            else if (!quote && (c == '"' || c == '\''))
                quote = c;
            result += c;
            ++position;
            continue;
        }
        const std::string word = wordAt(line, position);
        const auto found = replace.find(upperCaseAscii(word));
        result += found == replace.end() ? word : found->second;
    }
    return result;
}

std::vector<std::string> localNames(const std::string& prepared) {
    const MacroWords words = macroWords(prepared, [](const std::string&) { return false; });
    if (words.word != "LOCAL") return {};
    std::vector<std::string> names = splitArguments(words.operands);
    for (const std::string& name : names)
        if (!isSingleWord(name)) throw std::runtime_error("LOCAL takes label names: " + name);
    return names;
}

std::string quotedName(const std::string& operands) {
    const std::string text = trimmed(operands);
    if (text.size() < 3 || (text.front() != '"' && text.front() != '\'') || text.back() != text.front())
        throw std::runtime_error("INCLUDE needs a file name in quotes: INCLUDE \"lib.asm\"");
    return text.substr(1, text.size() - 2);
}
