#pragma once
// The ASCII character classes the assembler reads source and operands with. A byte outside ASCII
// belongs to none of them, whatever the locale.

#include <string>
#include <string_view>

inline bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of a digit in bases up to 36 (0-9, then a or A = 10 and so on), or -1.
inline int digitValue(char c) {
    if (isAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

inline bool isAsciiHexDigit(char c) {
    const int value = digitValue(c);
    return value >= 0 && value < 16;
}

// Only a to z change: mnemonics and the editor's text are folded this way.
inline std::string upperCaseAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// FFH or E1H: a hexadecimal number that starts with a letter, which the lexer reads as a word.
inline bool isHexWithLetterFirst(std::string_view word) {
    if (word.size() < 2 || !isAsciiLetter(word[0])) return false;
    if (word.back() != 'H' && word.back() != 'h') return false;
    for (const char c : word.substr(0, word.size() - 1))
        if (!isAsciiHexDigit(c)) return false;
    return true;
}
