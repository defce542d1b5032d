#pragma once
// The text work of macros: cutting a prepared line into label, word and operands, splitting a
// call's arguments, and putting arguments and LOCAL labels in place of their names. Macros work on
// text, before any expression is read: an argument may be a register, a number or a whole
// expression, and it lands in the body exactly as written.

#include <functional>
#include <map>
#include <string>
#include <vector>

struct MacroWords {
    std::string label;    // as written, before ":" (or before MACRO, or before a macro's name)
    std::string word;     // upper case
    std::string operands; // the rest of the line, trimmed
};

// isMacro(upperName): whether a macro of that name is defined, so that "LOOP SAVE" reads as a label
// before a call, as "LOOP DCR C" reads as a label before an instruction.
MacroWords macroWords(const std::string& prepared, const std::function<bool(const std::string&)>& isMacro);

// A name the lexer takes as one word (a parameter, a LOCAL label, a symbol for IFDEF).
bool isSingleWord(const std::string& text);

// The operands split at commas outside quotes and parentheses, each trimmed; none for "".
std::vector<std::string> splitArguments(const std::string& operands);

// Upper-case name to its replacement text.
using Substitutions = std::map<std::string, std::string>;

// The line with each whole word named in replace (letter case aside) replaced, outside quotes.
std::string substituteWords(const std::string& line, const Substitutions& replace);

// The names a "LOCAL a, b" line declares; none for any other line.
std::vector<std::string> localNames(const std::string& prepared);

// The file name of INCLUDE "name" (or 'name').
std::string quotedName(const std::string& operands);
