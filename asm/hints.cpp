#include "asm/hints.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "asm/ascii.h"
#include "asm/assembler.h"
#include "asm/extended_syntax.h"
#include "asm/instruction_table.h"
#include "asm/lexer.h"
#include "log/excerpt.h"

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

bool isHexDigits(std::string_view digits) {
    if (digits.empty()) return false;
    for (const char c : digits)
        if (!isAsciiHexDigit(c)) return false;
    return true;
}

// E100: hexadecimal digits without the H, as a kit's keypad shows them. A short word of letters
// only (BAD, ADD) is more likely a misspelt name.
bool looksLikeHexWithoutSuffix(const std::string& word) {
    if (!isAsciiLetter(word[0]) || !isHexDigits(word)) return false;
    bool digit = false;
    for (const char c : word)
        digit = digit || isAsciiDigit(c);
    return digit || word.size() >= 4;
}

bool isMnemonic(const std::string& upperWord) {
    return findInstruction(upperWord) != nullptr;
}

// A title or a sentence ("Program to add two numbers"): words without commas, the first no mnemonic.
std::optional<std::string> titleWord(const std::string& line) {
    if (line.find(',') != std::string::npos) return std::nullopt;
    Words words(line);
    const auto first = words.next();
    if (!first || !words.next()) return std::nullopt;
    const std::string word(*first);
    if (isMnemonic(upperCaseAscii(word)) || isDirective(upperCaseAscii(word))) return std::nullopt;
    return word;
}

std::size_t shownNumber(std::size_t index, const HintContext& context) {
    return index < context.shownLineNumbers.size() ? context.shownLineNumbers[index] : index + 1;
}

// The index of the line that defines name as a label beside an instruction ("start: nop"): the
// standard syntax does not take that label, so every jump to it is an undefined symbol.
std::optional<std::size_t> lineDefiningBesideInstruction(const std::string& name,
                                                         const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(name) == std::string::npos) continue;
        std::string prepared = lines[i];
        prepareLine(prepared);
        if (labelWithInstruction(prepared) == name) return i;
    }
    return std::nullopt;
}

// The parser's "Unexpected token type: N ...": the token's character in words.
std::string unexpectedTokenHint(const std::string& message) {
    const auto rest = after(message, "Unexpected token type: ");
    if (!rest) return "";
    const int type = std::atoi(rest->c_str());
    switch (static_cast<TokenType>(type)) {
    case TokenType::COLON:
        return "hint: a ':' cannot start an operand; a label is one word on a line of its own, as LOOP:";
    case TokenType::RBRACKET: return "hint: a ']' cannot start an operand; 8085 operands take no brackets";
    case TokenType::PLUS: return "hint: a '+' cannot start an operand; 8085 operands take no brackets";
    case TokenType::END_OF_INPUT: return "hint: an operand is missing at the end of the line";
    default: return "hint: this token cannot start an operand; write a register, a number or a label";
    }
}

// "Unexpected character 0x2F ...": what the character usually is.
std::string unexpectedCharacterHint(const std::string& line, const std::string& message) {
    const auto rest = after(message, "Unexpected character 0x");
    if (!rest) return "";
    if (rest->starts_with("2F") && line.find("//") != std::string::npos)
        return "hint: ; starts a comment in 8085 assembly, not //";
    if (rest->size() >= 2 && (*rest)[0] >= '8')
        return "hint: the line holds a character outside ASCII (often a pasted non-breaking space or curly "
               "quote): retype it";
    return "hint: that character has no meaning here; ; starts a comment";
}

// A name the program defines nowhere, and no likelier cause fits: how a symbol gets defined.
std::string undefinedSymbolHint(const std::string& symbol, bool standard) {
    if (symbol.empty() || !isWordCharacter(symbol[0]) || isAsciiDigit(symbol[0])) return "";
    const std::string name = excerpt(symbol);
    if (standard)
        return "hint: nothing defines " + name + ": a label is a line of its own (" + name + ":); " + name +
               " EQU value needs the extended syntax";
    return "hint: nothing defines " + name + ": write a label (" + name + ":) or a constant (" + name +
           " EQU value)";
}

// The errors of macros, IF and INCLUDE, by the start of their message.
struct ExpansionHint {
    std::string_view message;
    std::string_view hint;
};
constexpr ExpansionHint EXPANSION_HINTS[] = {
    {"ENDM without",
     "hint: ENDM closes a NAME MACRO p1, p2 or a REPT n above it; remove it or add the MACRO line"},
    {"MACRO without ENDM", "hint: end the macro's body with ENDM, in the same file"},
    {"REPT without ENDM", "hint: end the repeated lines with ENDM, in the same file or macro"},
    {"IF without ENDIF", "hint: close every IF (IFDEF, IFNDEF) with ENDIF, in the same file or macro"},
    {"ELSE without IF", "hint: ELSE stands between an IF and its ENDIF, in the same file or macro"},
    {"ENDIF without IF", "hint: every ENDIF closes an IF above it, in the same file or macro"},
    {"A second ELSE", "hint: an IF takes one ELSE; for another choice, nest an IF inside the ELSE"},
    {"Cannot open the include file",
     "hint: INCLUDE names a file relative to the file that includes it; check its name and folder"},
    {"INCLUDE cycle",
     "hint: a file cannot include itself, directly or through another file; remove one INCLUDE"},
    {"INCLUDE nested",
     "hint: a file includes a file that includes another, too deep; include them from one file"},
    {"Macros nested too deep", "hint: a macro that calls itself needs an IF around the call that stops it"},
    {"Macro expansion too long", "hint: a REPT inside a REPT multiplies its lines; use smaller counts"},
    {"LOCAL outside", "hint: LOCAL names labels inside a macro's body, between its MACRO and ENDM lines"},
};

std::string expansionHint(const std::string& message) {
    for (const ExpansionHint& entry : EXPANSION_HINTS)
        if (message.starts_with(entry.message)) return std::string(entry.hint);
    if (message.starts_with("Macro ") && message.find(" takes ") != std::string::npos)
        return "hint: call the macro with as many values as its MACRO line names, separated by commas";
    return "";
}

} // namespace

std::string hintFor(const std::string& line, const std::string& message, const HintContext& context) {
    const auto& labels = context.labels;
    const bool standard = context.syntax == Syntax::STANDARD;
    if (!standard)
        if (auto hint = expansionHint(message); !hint.empty()) return hint;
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
        if (const auto hint = unexpectedCharacterHint(line, message); !hint.empty()) return hint;
    }
    if (const auto name = after(message, "Undefined symbol: ")) {
        const std::string upper = upperCaseAscii(*name);
        if (standard)
            if (const auto index = lineDefiningBesideInstruction(*name, context.lines))
                return "hint: line " + std::to_string(shownNumber(*index, context)) + " defines " + *name +
                       ": beside an instruction: put the label on its own line, or use " + EXTENDED;
        if (standard && is8085RegisterName(upper))
            return "hint: register names are upper case in a program file: write " + upper + ", or use " +
                   EXTENDED;
        if (isHexWithLetterFirst(*name))
            return "hint: a hexadecimal number must begin with a digit: write 0" + *name;
        if (looksLikeHexWithoutSuffix(*name))
            return "hint: a hexadecimal number begins with a digit and ends with H: write 0" + *name + "H";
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
    if (const auto hint = unexpectedTokenHint(message); !hint.empty()) return hint;
    if (const auto word = titleWord(line))
        return "hint: " + *word + " is not an 8085 mnemonic; a title or a note needs ; in front";
    if (const auto name = after(message, "Undefined symbol: ")) return undefinedSymbolHint(*name, standard);
    return "";
}
