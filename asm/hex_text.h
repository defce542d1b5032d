#pragma once
// Upper-case hexadecimal as listings and the assembler's own syntax write it.

#include <cstdio>
#include <string>

// value in at least digits upper-case hex digits, no suffix: "0C", "2000", "12A".
inline std::string upperHex(unsigned value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// A number as an assembler reads it back: hex digits, an H, and a 0 in front when the first digit
// is a letter (a word starting with a letter would be a label): "05H", "0FFH", "2000H", "0C000H".
inline std::string assemblerHex(unsigned value, int digits) {
    const std::string digitsText = upperHex(value, digits);
    return (digitsText.front() > '9' ? "0" : "") + digitsText + "H";
}
