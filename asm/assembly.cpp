#include "asm/assembly.h"

#include <stdexcept>
#include <string_view>

#include "asm/assembler.h"
#include "asm/extended_syntax.h"
#include "asm/hints.h"
#include "asm/program_builder.h"
#include "log/excerpt.h"

namespace {

bool beginsWithDigit(const std::string& text) {
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// The standard syntax's two passes. The first gives every label line the address the instruction
// sizes lead to; the second assembles each remaining line. Each pass keeps its own counter, as the
// loader always has (a line the first pass cannot size shifts the labels after it).
void assembleStandard(const std::vector<std::string>& lines, const AssemblyOptions& options, Assembly& result,
                      LineFailures& failures) {
    SymbolTable symbols;
    std::uint32_t counter = options.start;
    std::string line; // one buffer for every line: a long program costs no copy of its text
    for (std::size_t i = 0; i < lines.size(); ++i) {
        reportProgress(options, 0, i, lines.size());
        line.assign(lines[i]);
        prepareLine(line);
        if (line.empty()) continue;
        if (line.back() == ':')
            symbols[line.substr(0, line.size() - 1)] = static_cast<std::uint16_t>(counter);
        else
            counter += firstPassSize(line);
    }
    result.symbols.insert(symbols.begin(), symbols.end());

    ProgramBuilder builder(result, options.start);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        reportProgress(options, 1, i, lines.size());
        builder.beginLine(lines[i], options.shownNumber(i));
        line.assign(lines[i]);
        prepareLine(line);
        try {
            if (line.empty()) continue;
            if (isLabelLine(line)) {
                // "9:" would make JNC 9 jump to address 9, not to the label.
                if (beginsWithDigit(line))
                    throw std::runtime_error("Label cannot begin with a digit: " +
                                             line.substr(0, line.size() - 1));
                continue;
            }
            std::vector<std::string> warnings;
            builder.emit(encodeLine(line, symbols, options.shownNumber(i), options.radix, &warnings));
            for (std::string& warning : warnings)
                result.warnings.push_back({std::move(warning), line, options.shownNumber(i), i});
        } catch (const std::exception& error) {
            failures.add(i, error.what());
            // Past the top of memory every later line would fail the same way.
            if (failures.full() || error.what() == std::string_view(DOES_NOT_FIT_MESSAGE)) return;
        }
    }
}

std::string preparedFor(const std::string& line, Syntax syntax) {
    if (syntax == Syntax::EXTENDED) return prepareExtendedLine(line);
    std::string prepared = line;
    prepareLine(prepared);
    return prepared;
}

} // namespace

void reportProgress(const AssemblyOptions& options, int pass, std::size_t index, std::size_t count) {
    constexpr std::size_t LINES_BETWEEN_REPORTS = 4096;
    if (!options.progress || index % LINES_BETWEEN_REPORTS != 0) return;
    const double done =
        (static_cast<double>(pass) + static_cast<double>(index) / static_cast<double>(count)) / 2;
    if (!options.progress(done)) throw AssemblyCancelled();
}

std::vector<std::optional<std::uint16_t>> Assembly::lineAddresses() const {
    std::vector<std::optional<std::uint16_t>> addresses;
    addresses.reserve(lines.size());
    for (const AssembledLine& line : lines)
        addresses.push_back(line.bytes.empty() ? std::nullopt : std::optional<std::uint16_t>(line.address));
    return addresses;
}

Assembly assemble(const std::vector<std::string>& lines, const AssemblyOptions& options) {
    Assembly result;
    result.startAddress = options.start;
    result.textLineCount = options.textLineCount;
    result.sourcePath = options.sourcePath;
    if (lines.empty()) {
        result.error = AssemblyError{NO_CODE_MESSAGE, "", 0, ""};
        result.errors.push_back(*result.error);
        return result;
    }
    LineFailures failures;
    if (options.syntax == Syntax::EXTENDED) {
        // The lines as the passes read them, macros expanded and files included.
        const ExpandedLines expanded = assembleExtended(lines, options, result, failures);
        if (failures.all().empty()) return result;
        // No hint of the extended syntax looks at other lines.
        const std::vector<std::string> noLines;
        const std::vector<std::size_t> noNumbers;
        const HintContext context{options.syntax, result.symbols, noLines, noNumbers};
        for (const LineFailure& failure : failures.all()) {
            const ExpandedLine line = expanded[failure.index];
            const std::string& text = line.text.empty() ? prepareExtendedLine(line.source) : line.text;
            // The hint reads the message without the place in a macro or file that ends it.
            std::string message = failure.message;
            if (!line.where.empty() && message.ends_with(line.where))
                message.resize(message.size() - line.where.size());
            result.errors.push_back(AssemblyError{excerpt(failure.message), excerpt(text), line.shownNumber,
                                                  hintFor(text, message, context), failure.index});
        }
        result.error = result.errors.front();
        return result;
    }
    assembleStandard(lines, options, result, failures);
    const HintContext context{options.syntax, result.symbols, lines, options.shownLineNumbers};
    for (const LineFailure& failure : failures.all()) {
        const std::string line = preparedFor(lines[failure.index], options.syntax);
        result.errors.push_back(AssemblyError{excerpt(failure.message), excerpt(line),
                                              options.shownNumber(failure.index),
                                              hintFor(line, failure.message, context), failure.index});
    }
    if (!result.errors.empty()) result.error = result.errors.front();
    return result;
}
