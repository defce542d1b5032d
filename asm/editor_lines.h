#pragma once
// The code editor's line collection: the lines the loader will see, cleaned as the editor does.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asm/source_file.h"
#include "asm/syntax.h"

inline constexpr const char* NO_VALID_INSTRUCTIONS = "No valid instructions found";

// Splits the text at line feeds (up to its first NUL, as the editor's buffer ends there), trims
// blanks, tabs, carriage returns and line feeds from both ends of each line, upper-cases it (ASCII
// letters, comments and labels included) and drops blank lines and lines beginning with ";".
// An empty result is the caller's to report, with NO_VALID_INSTRUCTIONS. In the extended syntax,
// where letter case matters only in labels and in character and string data, lines keep their case.
std::vector<std::string> collectEditorLines(std::string_view text, Syntax syntax = Syntax::STANDARD);

// The same lines, each with its 1-based number in the text (which counts the dropped ones).
NumberedLines collectNumberedEditorLines(std::string_view text, Syntax syntax = Syntax::STANDARD);

// A text handed over as editor text (not typed into the editor's buffer) must not hold a NUL: the
// buffer would end there and the rest would silently vanish. The message places the first one
// ("NUL byte at line 2, column 5"), or nullopt.
std::optional<std::string> nulByteError(std::string_view text);
