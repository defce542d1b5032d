#pragma once
// What the source expander (asm/source_expansion.cpp) keeps while it reads: the macros it knows,
// the files and expansions it is reading, the IFs it is inside and the body it is collecting.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "asm/source_file.h"

namespace expansion {

// A line of a macro's or a REPT's body, prepared, with its number in the file that holds it.
struct BodyLine {
    std::string text;
    std::size_t number;
};

struct Macro {
    std::vector<std::string> parameters;
    std::vector<BodyLine> body;
    std::string file;
};

// Lines the expander reads from: the program, an included file, or one expansion of a body.
struct Frame {
    enum class Kind { PROGRAM, FILE, MACRO, REPT } kind = Kind::PROGRAM;
    const std::vector<std::string>* lines = nullptr;
    std::vector<std::size_t> numbers; // empty: 1, 2, 3, ... (or the options' numbers for the program)
    std::shared_ptr<const NumberedLines> fileLines;
    std::vector<BodyLine> body;
    std::size_t next = 0;
    std::size_t repeatsLeft = 1;
    std::string file;               // where the lines were written ("" for the program)
    std::filesystem::path basePath; // INCLUDE names a file relative to this one
    std::filesystem::path identity; // FILE and PROGRAM: the file itself, to find a cycle
    std::size_t topNumber = 0;      // the program's line it stems from
    std::uint8_t depth = 0;
    std::string macroName; // MACRO: its name; REPT: empty
    std::string callPlace; // MACRO and REPT: where it was called or written
    std::size_t lineCount() const { return lines ? lines->size() : body.size(); }
};

struct Condition {
    bool taking; // this branch's lines are assembled
    bool taken;  // some branch of this IF was taken
    bool elseSeen = false;
    std::size_t lineIndex;
    std::size_t frameCount; // the IF and its ENDIF stand in the same file or expansion
};

// A MACRO or REPT whose body is being read up to its ENDM.
struct Collecting {
    bool isRept;
    std::string name;
    Macro macro;
    std::size_t repeats = 0;
    int nesting = 1;
    std::size_t lineIndex;
    std::size_t frameCount;
    std::string callPlace;
};

} // namespace expansion
