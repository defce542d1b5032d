#include "asm/extended_syntax.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "asm/assembler.h"
#include "asm/extended_statement.h"
#include "asm/instruction_table.h"
#include "asm/parser.h"
#include "asm/program_builder.h"

namespace {

// DB's and DW's sizes need no values.
std::uint32_t dataSize(Statement& statement) {
    std::uint32_t size = 0;
    while (statement.nextOperand()) {
        const std::uint32_t operandSize = skipOperand(statement);
        size += statement.directive == Directive::DW ? 2 : operandSize;
    }
    return size;
}

std::uint8_t instructionSize(const std::string& word) {
    const InstructionInfo* info = findExtendedInstruction(word);
    return info ? info->size : 0;
}

NumberUse numberUse(const std::string& word, std::uint8_t size) {
    if (word == "IN" || word == "OUT") return NumberUse::PORT;
    return size == 3 ? NumberUse::ADDRESS : NumberUse::OTHER;
}

// The operand texts the encoders read: a register by its upper-case name, a value as decimal text.
// A byte operand (two-byte instruction) and a word operand (three-byte one) are range-checked here.
// Every operand is read and checked, but no more than the encoders look at are kept.
std::vector<std::uint8_t> instructionBytes(Statement& statement, const ValueContext& context) {
    const InstructionInfo* info = findExtendedInstruction(statement.word);
    const std::uint8_t size = info ? info->size : 0;
    std::vector<std::string> texts;
    while (statement.nextOperand()) {
        const Token start = statement.peek();
        const bool bareNumber = start.type == TokenType::NUMBER && isOperandEnd(statement.peek(1));
        const Operand operand = readOperand(statement, context);
        if (texts.size() == KEPT_OPERANDS) continue;
        // The hexadecimal radix's warnings come with every number read (extended_statement.cpp).
        if (const auto* value = std::get_if<std::int64_t>(&operand);
            value && bareNumber && context.warnings && statement.radix() == NumberRadix::DECIMAL)
            if (auto warning =
                    numberWarning(start.text, *value, NumberRadix::DECIMAL, numberUse(statement.word, size)))
                context.warnings->push_back(std::move(*warning));
        if (const auto* name = std::get_if<std::string>(&operand)) {
            texts.push_back(*name);
        } else if (const auto* value = std::get_if<std::int64_t>(&operand)) {
            if (size == 2)
                texts.push_back(std::to_string(inRange(*value, BYTE_RANGE)));
            else if (size == 3)
                texts.push_back(std::to_string(inRange(*value, WORD_RANGE)));
            else
                texts.push_back(std::to_string(*value));
        } else {
            throw std::runtime_error("A string can only follow DB" + atColumn(start));
        }
    }
    // Operands first, as in the standard syntax: an undefined symbol is reported before an unknown word.
    return encodeInstruction(statement.word, texts, Syntax::EXTENDED);
}

std::vector<std::uint8_t> dataBytes(Statement& statement, const ValueContext& context) {
    std::vector<std::uint8_t> bytes;
    while (statement.nextOperand()) {
        const Token start = statement.peek();
        const Operand operand = readOperand(statement, context);
        if (const auto* text = std::get_if<Text>(&operand)) {
            if (statement.directive == Directive::DW)
                throw std::runtime_error("A string can only follow DB" + atColumn(start));
            bytes.insert(bytes.end(), text->bytes.begin(), text->bytes.end());
        } else if (const auto* value = std::get_if<std::int64_t>(&operand)) {
            if (statement.directive == Directive::DB) {
                bytes.push_back(static_cast<std::uint8_t>(inRange(*value, BYTE_RANGE)));
            } else { // DW: low byte first, as the 8085 reads a word
                const std::uint32_t word = inRange(*value, WORD_RANGE);
                bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>(word >> 8));
            }
        } else {
            throw std::runtime_error("A register cannot be data" + atColumn(start));
        }
    }
    if (bytes.empty()) throw std::runtime_error(statement.word + " needs at least one value");
    return bytes;
}

// Both passes walk the lines with this state; the first pass defines the labels, the second makes
// the bytes with every label known. The first pass reads the program through the expander, which
// works out macros, IF and INCLUDE as it goes; the second reads the lines the first pass kept.
class Passes {
  public:
    Passes(const std::vector<std::string>& lines, const AssemblyOptions& options, Assembly& result,
           LineFailures& failures)
        : programLines(lines.size()), options(options), result(result), failures(failures),
          expander(lines, options), lines(lines, options) {}

    ExpandedLines run() {
        firstPass();
        result.symbols.insert(symbols.begin(), symbols.end());
        secondPass();
        reportWarnings();
        return std::move(lines);
    }

  private:
    void define(const std::string& name, std::int64_t value, bool redefinable) {
        const std::uint16_t address = static_cast<std::uint16_t>(inRange(value, WORD_RANGE));
        if (symbols.contains(name) && !(redefinable && setNames.contains(name)))
            throw std::runtime_error("Symbol defined twice: " + name);
        if (redefinable) setNames[name] = true;
        symbols[name] = address;
    }

    // What IF, IFDEF and REPT read: the names defined above them and the address they stand at.
    ExpansionQuestions questions(const std::uint32_t& counter) {
        return {[this, &counter](const std::string& prepared) {
                    const ValueContext context{symbols, static_cast<std::uint16_t>(counter), nullptr};
                    Statement statement(prepared, lastShownNumber, options.radix);
                    return *onlyValue(statement, context);
                },
                [this](const std::string& name) { return symbols.contains(name); }};
    }

    void firstPass() {
        std::uint32_t counter = options.start;
        const ExpansionQuestions ask = questions(counter);
        while (true) {
            reportProgress(options, 0, lines.size(), std::max(programLines, lines.size() + 1));
            std::optional<ExpandedLine> next = expander.next(ask);
            if (!next) break;
            const std::size_t i = lines.size();
            lines.push(*next);
            const ExpandedLine& line = *next;
            lastShownNumber = line.shownNumber;
            if (!line.error.empty()) {
                firstPassErrors.emplace(i, line.error);
                continue;
            }
            std::vector<std::string> lineWarnings;
            bool goOn = true;
            try {
                goOn = line.text.empty() ||
                       sizeLine(Statement(line.text, line.shownNumber, options.radix), counter, lineWarnings);
            } catch (const std::exception& error) {
                firstPassErrors.emplace(i, error.what());
            }
            keepWarnings(i, lineWarnings);
            if (!goOn) break;
        }
        for (const auto& [index, message] : expander.lateErrors())
            firstPassErrors.emplace(index, message);
    }

    // Defines the line's label or name and moves the counter past it; false after END.
    bool sizeLine(Statement statement, std::uint32_t& counter, std::vector<std::string>& lineWarnings) {
        const ValueContext context{symbols, static_cast<std::uint16_t>(counter), &lineWarnings};
        switch (statement.directive) {
        case Directive::EQU:
        case Directive::SET:
            if (statement.label.empty()) throw std::runtime_error(statement.word + " needs a name before it");
            define(statement.label, *onlyValue(statement, context), statement.directive == Directive::SET);
            return true;
        case Directive::ORG:
            counter = inRange(*onlyValue(statement, context), COUNT_RANGE);
            if (!startFromOrg) startFromOrg = static_cast<std::uint16_t>(counter);
            break;
        default: break;
        }
        if (!statement.label.empty()) define(statement.label, counter, false);
        switch (statement.directive) {
        case Directive::END: return false;
        case Directive::DS: counter += inRange(*onlyValue(statement, context), COUNT_RANGE); break;
        case Directive::DB:
        case Directive::DW: counter += dataSize(statement); break;
        case Directive::NONE: counter += instructionSize(statement.word); break;
        default: break;
        }
        counter = std::min<std::uint32_t>(counter, MEMORY_SIZE);
        return true;
    }

    void beginLine(ProgramBuilder& builder, const ExpandedLine& line) {
        builder.beginLine(line.source, line.shownNumber);
        AssembledLine& listed = result.lines.back();
        listed.file = line.file;
        listed.fileLine = line.fileLine;
        listed.expansionDepth = line.expansionDepth;
        listed.skipped = line.skipped;
    }

    void secondPass() {
        ProgramBuilder builder(result, options.start);
        result.startAddress = startFromOrg.value_or(options.start);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            reportProgress(options, 1, i, lines.size());
            const ExpandedLine line = lines[i];
            beginLine(builder, line);
            if (const auto found = firstPassErrors.find(i); found != firstPassErrors.end()) {
                failures.add(i, found->second + line.where);
                if (failures.full()) return;
                continue;
            }
            if (line.text.empty()) continue;
            std::vector<std::string> lineWarnings;
            try {
                Statement statement(line.text, line.shownNumber, options.radix);
                const bool goOn = assembleStatement(statement, builder, lineWarnings);
                keepWarnings(i, lineWarnings);
                if (!goOn) return;
            } catch (const std::exception& error) {
                keepWarnings(i, lineWarnings);
                failures.add(i, error.what() + line.where);
                // Past the top of memory every later line would fail the same way.
                if (failures.full() || error.what() == std::string_view(DOES_NOT_FIT_MESSAGE)) return;
            }
        }
    }

    // Most lines warn of nothing; only those that do take room.
    void keepWarnings(std::size_t index, std::vector<std::string>& lineWarnings) {
        if (lineWarnings.empty()) return;
        std::vector<std::string>& kept = warnings[index];
        kept.insert(kept.end(), std::make_move_iterator(lineWarnings.begin()),
                    std::make_move_iterator(lineWarnings.end()));
    }

    // False after END: the lines after it are not part of the program.
    bool assembleStatement(Statement& statement, ProgramBuilder& builder,
                           std::vector<std::string>& lineWarnings) {
        const ValueContext context{symbols, builder.here(), &lineWarnings};
        switch (statement.directive) {
        case Directive::NONE:
            if (!statement.word.empty()) builder.emit(instructionBytes(statement, context));
            return true;
        case Directive::ORG:
            builder.moveTo(static_cast<std::uint16_t>(inRange(*onlyValue(statement, context), COUNT_RANGE)));
            return true;
        case Directive::DB:
        case Directive::DW: builder.emit(dataBytes(statement, context)); return true;
        case Directive::DS:
            builder.reserve(inRange(*onlyValue(statement, context), COUNT_RANGE));
            return true;
        case Directive::EQU: return true;
        case Directive::SET:
            // A SET name takes its values in source order.
            symbols[statement.label] =
                static_cast<std::uint16_t>(inRange(*onlyValue(statement, context), WORD_RANGE));
            return true;
        case Directive::END:
            if (const auto start = onlyValue(statement, context, true))
                result.startAddress = static_cast<std::uint16_t>(inRange(*start, COUNT_RANGE));
            return false;
        }
        return true;
    }

    // Both passes read ORG's and DS's values: a warning found twice is kept once.
    void reportWarnings() {
        for (const auto& [index, messages] : warnings)
            for (std::size_t i = 0; i < messages.size(); ++i)
                if (std::find(messages.begin(), messages.begin() + i, messages[i]) == messages.begin() + i) {
                    const ExpandedLine line = lines[index];
                    result.warnings.push_back({messages[i] + line.where, line.text, line.shownNumber, index});
                }
    }

    std::size_t programLines;
    const AssemblyOptions& options;
    Assembly& result;
    SymbolTable symbols;
    std::map<std::string, bool> setNames;
    std::optional<std::uint16_t> startFromOrg;
    LineFailures& failures;
    SourceExpander expander;
    ExpandedLines lines; // as the first pass read them
    std::size_t lastShownNumber = 1;
    std::map<std::size_t, std::vector<std::string>> warnings; // by line index
    // The first pass's error of a line, reported when the second pass reaches the line.
    std::map<std::size_t, std::string> firstPassErrors;
};

} // namespace

std::string prepareExtendedLine(const std::string& line) {
    char quote = 0;
    std::size_t end = line.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            if (c == '\\' && quote == '"')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';' || (c == '/' && i + 1 < line.size() && line[i + 1] == '/')) {
            end = i; // // starts a comment too, as in C and in many kits' examples
            break;
        }
    }
    std::string prepared = line.substr(0, end);
    trim(prepared);
    return prepared;
}

bool isDirective(const std::string& upperWord) {
    return directiveOf(upperWord) != Directive::NONE || isExpansionWord(upperWord);
}

ExpandedLines assembleExtended(const std::vector<std::string>& lines, const AssemblyOptions& options,
                               Assembly& result, LineFailures& failures) {
    return Passes(lines, options, result, failures).run();
}
