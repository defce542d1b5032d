#include "asm/source_expansion.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "asm/ascii.h"
#include "asm/expansion_frames.h"
#include "asm/extended_syntax.h"
#include "asm/instruction_table.h"
#include "asm/macro_text.h"
#include "asm/source_file.h"

namespace {

using namespace expansion;

const std::set<std::string, std::less<>> EXPANSION_WORDS = {"MACRO", "ENDM",   "LOCAL", "REPT",  "IF",
                                                            "IFDEF", "IFNDEF", "ELSE",  "ENDIF", "INCLUDE"};

std::string place(const std::string& file, std::size_t number) {
    return (file.empty() ? "line " : file + " line ") + std::to_string(number);
}

std::filesystem::path identityOf(const std::filesystem::path& path) {
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

} // namespace

bool isExpansionWord(const std::string& upperWord) {
    return EXPANSION_WORDS.contains(upperWord);
}

struct SourceExpander::State {
    const AssemblyOptions& options;
    std::vector<Frame> frames;
    std::vector<Condition> conditions;
    std::optional<Collecting> collecting;
    std::map<std::string, Macro> macros; // by upper-case name
    std::map<std::size_t, std::string>& late;
    std::size_t yielded = 0;
    std::size_t expandedLines = 0;
    std::size_t expansions = 0; // numbers each expansion's LOCAL labels
    std::size_t programRead = 0;

    State(const AssemblyOptions& options, std::map<std::size_t, std::string>& late)
        : options(options), late(late) {}

    bool taking() const { return conditions.empty() || conditions.back().taking; }

    std::size_t bodyDepth() const {
        std::size_t count = 0;
        for (const Frame& frame : frames)
            count += frame.kind == Frame::Kind::MACRO || frame.kind == Frame::Kind::REPT;
        return count;
    }

    // A frame that ends closes what was opened in it: an IF must find its ENDIF, a MACRO its ENDM,
    // in the same file or expansion.
    void closeFrame() {
        const std::size_t count = frames.size();
        while (!conditions.empty() && conditions.back().frameCount == count) {
            late.emplace(conditions.back().lineIndex, "IF without ENDIF");
            conditions.pop_back();
        }
        if (collecting && collecting->frameCount == count) {
            late.emplace(collecting->lineIndex,
                         collecting->isRept ? "REPT without ENDM" : "MACRO without ENDM");
            collecting.reset();
        }
        frames.pop_back();
    }

    ExpandedLine read(Frame& frame) {
        const std::size_t i = frame.next++;
        ExpandedLine line;
        if (frame.lines) {
            line.source = (*frame.lines)[i];
            line.fileLine = frame.numbers.empty()
                                ? (frame.kind == Frame::Kind::PROGRAM ? options.shownNumber(i) : i + 1)
                                : frame.numbers[i];
            line.text = prepareExtendedLine(line.source);
        } else {
            line.text = frame.body[i].text;
            line.source = line.text;
            line.fileLine = frame.body[i].number;
        }
        line.file = frame.file;
        line.expansionDepth = frame.depth;
        if (frame.kind == Frame::Kind::PROGRAM) {
            line.shownNumber = line.fileLine;
            programRead = frame.next;
        } else {
            line.shownNumber = frame.topNumber;
        }
        switch (frame.kind) {
        case Frame::Kind::PROGRAM: break;
        case Frame::Kind::FILE: line.where = " (in " + place(frame.file, line.fileLine) + ")"; break;
        case Frame::Kind::MACRO:
            line.where = " (in macro " + frame.macroName + " at " + place(frame.file, line.fileLine) +
                         ", called in " + frame.callPlace + ")";
            break;
        case Frame::Kind::REPT:
            line.where =
                " (in the REPT of " + frame.callPlace + ", at " + place(frame.file, line.fileLine) + ")";
            break;
        }
        return line;
    }

    std::optional<ExpandedLine> next(const ExpansionQuestions& ask) {
        while (!frames.empty()) {
            Frame& frame = frames.back();
            if (frame.next >= frame.lineCount()) {
                if (frame.kind == Frame::Kind::REPT && frame.repeatsLeft > 1 && frame.lineCount() > 0) {
                    --frame.repeatsLeft;
                    frame.next = 0;
                } else {
                    closeFrame();
                }
                continue;
            }
            const bool inBody = frame.kind == Frame::Kind::MACRO || frame.kind == Frame::Kind::REPT;
            const bool fromProgram = frame.kind == Frame::Kind::PROGRAM;
            ExpandedLine line = read(frame);
            const std::string asRead = fromProgram ? line.text : std::string();
            if (inBody && ++expandedLines > MAX_EXPANDED_LINES) {
                line.error =
                    "Macro expansion too long: more than " + std::to_string(MAX_EXPANDED_LINES) + " lines";
                line.text.clear();
                while (bodyDepth() > 0)
                    closeFrame();
            } else {
                try {
                    handle(line, ask);
                } catch (const std::exception& error) {
                    line.error = error.what();
                    line.text.clear();
                }
            }
            if (fromProgram && !line.skipped && line.error.empty() && line.text == asRead)
                line.programIndex = frames.front().next - 1;
            ++yielded;
            return line;
        }
        return std::nullopt;
    }

    void handle(ExpandedLine& line, const ExpansionQuestions& ask) {
        if (line.text.empty()) return;
        const MacroWords words =
            macroWords(line.text, [this](const std::string& upper) { return macros.contains(upper); });
        if (collecting) return collect(line, words);
        if (!taking()) return skip(line, words);
        const std::string& word = words.word;
        if (word == "IF" || word == "IFDEF" || word == "IFNDEF") {
            const bool holds = word == "IF" ? ask.value(line.text) != 0
                                            : ask.isDefined(symbolName(words)) == (word == "IFDEF");
            conditions.push_back({holds, holds, false, yielded, frames.size()});
            return keepLabelOnly(line, words);
        }
        if (word == "ELSE" || word == "ENDIF") return closeBranch(line, words);
        if (word == "MACRO") return beginMacro(line, words);
        if (word == "REPT") return beginRept(line, words, ask);
        if (word == "ENDM") throw std::runtime_error("ENDM without MACRO or REPT");
        if (word == "LOCAL") {
            if (frames.back().kind != Frame::Kind::MACRO) throw std::runtime_error("LOCAL outside a macro");
            line.text.clear();
            return;
        }
        if (word == "INCLUDE") return include(line, words);
        if (const auto found = macros.find(word); found != macros.end())
            return expand(line, words, found->second);
    }

    // A label before IF, INCLUDE or a macro's call names the address where the line stands.
    static void keepLabelOnly(ExpandedLine& line, const MacroWords& words) {
        line.text = words.label.empty() ? "" : words.label + ":";
    }

    static std::string symbolName(const MacroWords& words) {
        if (words.operands.empty() || !isSingleWord(words.operands))
            throw std::runtime_error(words.word + " takes one name");
        return words.operands;
    }

    void collect(ExpandedLine& line, const MacroWords& words) {
        line.skipped = true;
        if (words.word == "MACRO" || words.word == "REPT") ++collecting->nesting;
        if (words.word == "ENDM" && --collecting->nesting == 0) {
            finishCollecting(line);
        } else {
            collecting->macro.body.push_back({line.text, line.fileLine});
        }
        line.text.clear();
    }

    // Outside the taken branch only the nesting of IFs counts; every other line is left out.
    void skip(ExpandedLine& line, const MacroWords& words) {
        line.skipped = true;
        const std::string& word = words.word;
        if (word == "IF" || word == "IFDEF" || word == "IFNDEF") {
            conditions.push_back({false, true, false, yielded, frames.size()});
        } else if (word == "ELSE" || word == "ENDIF") {
            closeBranch(line, words);
            line.skipped = !taking(); // the line that ends the left-out lines is the program's again
        }
        line.text.clear();
    }

    void closeBranch(ExpandedLine& line, const MacroWords& words) {
        if (conditions.empty() || conditions.back().frameCount != frames.size())
            throw std::runtime_error(words.word + " without IF");
        if (words.word == "ENDIF") {
            conditions.pop_back();
        } else {
            Condition& open = conditions.back();
            if (open.elseSeen) throw std::runtime_error("A second ELSE for one IF");
            open.elseSeen = true;
            const bool outerTaking = conditions.size() < 2 || conditions[conditions.size() - 2].taking;
            open.taking = outerTaking && !open.taken;
            open.taken = true;
        }
        line.text.clear();
    }

    void beginMacro(ExpandedLine& line, const MacroWords& words) {
        const std::string name = upperCaseAscii(words.label);
        if (name.empty()) throw std::runtime_error("MACRO needs a name before it: NAME MACRO p1, p2");
        if (findExtendedInstruction(name) || isDirective(name) || isExpansionWord(name))
            throw std::runtime_error("A macro cannot be named " + name +
                                     ": it is an instruction or a directive");
        Collecting started{false, name, {}, 0, 1, yielded, frames.size(), ""};
        for (const std::string& parameter : splitArguments(words.operands)) {
            if (!isSingleWord(parameter))
                throw std::runtime_error("A macro parameter must be a name: " + parameter);
            started.macro.parameters.push_back(parameter);
        }
        started.macro.file = line.file;
        collecting = std::move(started);
        line.skipped = true;
        line.text.clear();
    }

    void beginRept(ExpandedLine& line, const MacroWords& words, const ExpansionQuestions& ask) {
        const std::int64_t count = ask.value(words.label.empty() ? line.text : "REPT " + words.operands);
        if (count < 0 || count > 65535) throw std::runtime_error("REPT needs a count from 0 to 65535");
        collecting = Collecting{true,
                                "",
                                {},
                                static_cast<std::size_t>(count),
                                1,
                                yielded,
                                frames.size(),
                                place(line.file, line.fileLine)};
        collecting->macro.file = line.file;
        keepLabelOnly(line, words);
    }

    void finishCollecting(const ExpandedLine& endLine) {
        Collecting done = std::move(*collecting);
        collecting.reset();
        if (!done.isRept) {
            macros[done.name] = std::move(done.macro);
            return;
        }
        if (done.repeats == 0 || done.macro.body.empty()) return;
        checkDepth("REPT");
        Frame frame =
            bodyFrame(Frame::Kind::REPT, std::move(done.macro), done.callPlace, endLine.shownNumber);
        frame.repeatsLeft = done.repeats;
        frames.push_back(std::move(frame));
    }

    void checkDepth(const std::string& name) const {
        if (bodyDepth() >= MAX_MACRO_DEPTH)
            throw std::runtime_error("Macros nested too deep (more than " + std::to_string(MAX_MACRO_DEPTH) +
                                     " levels): does " + name + " call itself?");
    }

    Frame bodyFrame(Frame::Kind kind, Macro macro, std::string callPlace, std::size_t topNumber) const {
        const Frame& current = frames.back();
        Frame frame;
        frame.kind = kind;
        frame.body = std::move(macro.body);
        frame.file = macro.file;
        frame.basePath = current.basePath;
        frame.topNumber = topNumber;
        frame.depth = static_cast<std::uint8_t>(current.depth + 1);
        frame.callPlace = std::move(callPlace);
        return frame;
    }

    void expand(ExpandedLine& line, const MacroWords& words, const Macro& macro) {
        const std::vector<std::string> arguments = splitArguments(words.operands);
        if (arguments.size() > macro.parameters.size())
            throw std::runtime_error("Macro " + words.word + " takes " +
                                     std::to_string(macro.parameters.size()) +
                                     (macro.parameters.size() == 1 ? " parameter" : " parameters") +
                                     ", not " + std::to_string(arguments.size()));
        checkDepth(words.word);
        Macro expanded = macro;
        expanded.body = substituteBody(macro, arguments, ++expansions);
        Frame frame = bodyFrame(Frame::Kind::MACRO, std::move(expanded), place(line.file, line.fileLine),
                                line.shownNumber);
        frame.macroName = words.word;
        keepLabelOnly(line, words);
        frames.push_back(std::move(frame));
    }

    std::vector<BodyLine> substituteBody(const Macro& macro, const std::vector<std::string>& arguments,
                                         std::size_t expansion) const {
        Substitutions replace;
        for (std::size_t i = 0; i < macro.parameters.size(); ++i)
            replace[upperCaseAscii(macro.parameters[i])] = i < arguments.size() ? arguments[i] : "";
        for (const BodyLine& line : macro.body)
            for (const std::string& local : localNames(line.text))
                replace[upperCaseAscii(local)] = "?" + local + "." + std::to_string(expansion);
        std::vector<BodyLine> body;
        body.reserve(macro.body.size());
        for (const BodyLine& line : macro.body)
            body.push_back({substituteWords(line.text, replace), line.number});
        return body;
    }

    void include(ExpandedLine& line, const MacroWords& words) {
        const std::string name = quotedName(words.operands);
        std::size_t files = 0;
        for (const Frame& frame : frames)
            files += frame.kind == Frame::Kind::FILE;
        if (files >= MAX_INCLUDE_DEPTH)
            throw std::runtime_error("INCLUDE nested too deep (more than " +
                                     std::to_string(MAX_INCLUDE_DEPTH) + " files)");
        const std::filesystem::path path = frames.back().basePath.parent_path() / name;
        const std::filesystem::path identity = identityOf(path);
        for (const Frame& frame : frames)
            if (!frame.identity.empty() && frame.identity == identity)
                throw std::runtime_error("INCLUDE cycle: " + name + " is already being read" +
                                         (frame.file.empty() ? " (it is the program itself)" : ""));
        NumberedLines read;
        try {
            read = readSourceLines(path.string());
        } catch (const SourceFileError& error) {
            throw std::runtime_error("Cannot open the include file: " + name + " (" + error.cause() + ")");
        }
        Frame frame;
        frame.kind = Frame::Kind::FILE;
        frame.fileLines = std::make_shared<const NumberedLines>(std::move(read));
        frame.lines = &frame.fileLines->lines;
        frame.numbers = frame.fileLines->numbers;
        frame.file = shownFileName(path, name);
        frame.basePath = path;
        frame.identity = identity;
        frame.topNumber = line.shownNumber;
        frame.depth = frames.back().depth;
        keepLabelOnly(line, words);
        frames.push_back(std::move(frame));
    }

    // The path from the program's folder, or the name as the INCLUDE wrote it.
    std::string shownFileName(const std::filesystem::path& path, const std::string& written) const {
        const std::filesystem::path programFolder = std::filesystem::path(options.sourcePath).parent_path();
        const std::filesystem::path relative =
            path.lexically_normal().lexically_relative(programFolder.lexically_normal());
        return relative.empty() ? written : relative.generic_string();
    }
};

SourceExpander::SourceExpander(const std::vector<std::string>& lines, const AssemblyOptions& options)
    : state(std::make_unique<State>(options, late)) {
    Frame program;
    program.lines = &lines;
    program.basePath = options.sourcePath.empty() ? std::filesystem::path("program")
                                                  : std::filesystem::path(options.sourcePath);
    if (!options.sourcePath.empty()) program.identity = identityOf(options.sourcePath);
    state->frames.push_back(std::move(program));
}

SourceExpander::~SourceExpander() = default;

std::optional<ExpandedLine> SourceExpander::next(const ExpansionQuestions& ask) {
    return state->next(ask);
}

std::size_t SourceExpander::programLinesRead() const {
    return state->programRead;
}
