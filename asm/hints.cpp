#include "asm/hints.h"

#include <optional>
#include <string_view>

#include "asm/ascii.h"
#include "asm/extended_syntax.h"
#include "asm/lexer.h"

namespace {

constexpr const char* EXTENDED =
    "the extended syntax (kestrin-run --syntax extended, or \"Extended syntax\" in the code editor)";

bool isWordCharacter(char c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '.' || c == '?' || c == '@';
}

// The words of the line outside strings and character literals, as written, one at a time (a line
// may hold millions of them).
class Words {
  public:
    explicit Words(std::string_view line) : line(line) {}

    std::optional<std::string_view> next() {
        while (position < line.size()) {
            const char c = line[position];
            if (quote) {
                if (c == quote) quote = 0;
                ++position;
            } else if (isWordCharacter(c)) {
                const std::size_t start = position;
                while (position < line.size() && isWordCharacter(line[position]))
                    ++position;
                return line.substr(start, position - start);
            } else {
                if (c == '"' || c == '\'') quote = c;
                ++position;
            }
        }
        return std::nullopt;
    }

  private:
    std::string_view line;
    std::size_t position = 0;
    char quote = 0;
};

bool containsOutsideQuotes(std::string_view line, char wanted) {
    char quote = 0;
    for (const char c : line) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == wanted) {
            return true;
        } else if (c == '"') {
            quote = c;
        }
    }
    return false;
}

std::optional<std::string> after(const std::string& message, std::string_view prefix) {
    if (!message.starts_with(prefix)) return std::nullopt;
    return message.substr(prefix.size());
}

// A label line with a blank before its colon: "LOOP :".
std::optional<std::string> labelWithBlank(const std::string& line) {
    if (line.empty() || line.back() != ':') return std::nullopt;
    std::string name = line.substr(0, line.size() - 1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    if (name.empty() || name.size() == line.size() - 1) return std::nullopt;
    for (const char c : name)
        if (!isWordCharacter(c)) return std::nullopt;
    return name;
}

// A label before the instruction on the same line: "LOOP: DCR C".
std::optional<std::string> labelWithInstruction(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size() && isWordCharacter(line[i]))
        ++i;
    if (i == 0 || !isAsciiLetter(line[0])) return std::nullopt;
    std::size_t colon = i;
    while (colon < line.size() && line[colon] == ' ')
        ++colon;
    if (colon >= line.size() || line[colon] != ':') return std::nullopt;
    if (line.find_first_not_of(" \t", colon + 1) == std::string::npos) return std::nullopt;
    return line.substr(0, i);
}

bool isHexWithLetterFirst(const std::string& word) {
    if (word.size() < 2 || !isAsciiLetter(word[0])) return false;
    if (word.back() != 'H' && word.back() != 'h') return false;
    for (std::size_t i = 0; i + 1 < word.size(); ++i)
        if (!isAsciiHexDigit(word[i])) return false;
    return true;
}

} // namespace

std::string hintFor(const std::string& line, const std::string& message, Syntax syntax,
                    const std::map<std::string, std::uint16_t>& labels) {
    const bool standard = syntax == Syntax::STANDARD;
    if (standard) {
        if (const auto label = labelWithBlank(line))
            return "hint: write the label without a blank before its colon: " + *label + ":";
        if (const auto label = labelWithInstruction(line))
            return "hint: put the label on its own line (" + *label +
                   ":) and the instruction on the next, or use " + EXTENDED;
        Words words(line);
        while (const auto word = words.next())
            if (isDirective(upperCaseAscii(std::string(*word))))
                return "hint: " + upperCaseAscii(std::string(*word)) + " is a directive of " + EXTENDED;
        if (containsOutsideQuotes(line, '$'))
            return std::string("hint: $ (the address of the current line) belongs to ") + EXTENDED;
        if (containsOutsideQuotes(line, '\''))
            return std::string("hint: a character literal such as 'A' belongs to ") + EXTENDED +
                   "; here write its code (41H for 'A')";
    }
    if (const auto name = after(message, "Undefined symbol: ")) {
        const std::string upper = upperCaseAscii(*name);
        if (standard && is8085RegisterName(upper))
            return "hint: register names are upper case in a program file: write " + upper + ", or use " +
                   EXTENDED;
        if (isHexWithLetterFirst(*name))
            return "hint: a hexadecimal number must begin with a digit: write 0" + *name;
        for (const auto& [label, address] : labels)
            if (label != *name && upperCaseAscii(label) == upper)
                return "hint: labels keep their letter case: the label is written " + label;
    }
    Words words(line);
    while (const auto found = words.next()) {
        const std::string word(*found);
        if (word.size() > 3 || !is8085RegisterName(upperCaseAscii(word))) continue;
        for (const auto& [label, address] : labels)
            if (label == word || (!standard && upperCaseAscii(label) == upperCaseAscii(word)))
                return "hint: " + label + " is a register name, so it cannot name a label: rename the label";
    }
    return "";
}
