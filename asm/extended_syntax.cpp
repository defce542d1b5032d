#include "asm/extended_syntax.h"

#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <variant>

#include "asm/ascii.h"
#include "asm/assembler.h"
#include "asm/instruction_table.h"
#include "asm/lexer.h"
#include "asm/parser.h"
#include "asm/program_builder.h"

namespace {

enum class Directive { NONE, ORG, DB, DW, DS, EQU, SET, END };

const std::map<std::string, Directive, std::less<>> DIRECTIVES = {
    {"ORG", Directive::ORG}, {"DB", Directive::DB},   {"DW", Directive::DW},  {"DS", Directive::DS},
    {"EQU", Directive::EQU}, {"SET", Directive::SET}, {"END", Directive::END}};

Directive directiveOf(const std::string& upperWord) {
    const auto entry = DIRECTIVES.find(upperWord);
    return entry == DIRECTIVES.end() ? Directive::NONE : entry->second;
}

std::string at(const Token& token) {
    return " at column " + std::to_string(token.column);
}

[[noreturn]] void unexpectedToken(const Token& token) {
    if (token.type == TokenType::END_OF_INPUT) throw std::runtime_error("Missing value" + at(token));
    throw std::runtime_error("Unexpected '" + token.text + "'" + at(token));
}

bool isWord(const Token& token) {
    return token.type == TokenType::IDENTIFIER;
}

bool isKnownWord(const Token& token) {
    const std::string upper = upperCaseAscii(token.text);
    return directiveOf(upper) != Directive::NONE || findInstruction(upper) != nullptr;
}

bool isOperandEnd(const Token& token) {
    return token.type == TokenType::COMMA || token.type == TokenType::END_OF_INPUT;
}

// A string, or a quoted text of other than one character: only DB takes these.
bool isText(const Token& token) {
    return token.type == TokenType::STRING || (token.type == TokenType::CHARACTER && token.text.size() != 1);
}

// One line cut into its parts: [label[:]] [mnemonic or directive] [operand {, operand}]. Tokens
// come from the lexer as they are read, so a line of millions of operands, or one operand of
// millions of terms, needs no list of them.
class Statement {
  public:
    Statement(const std::string& prepared, std::size_t index) : lexer(prepared, Syntax::EXTENDED, index + 1) {
        const Token first = peek(0);
        const Token second = peek(1);
        if (second.type == TokenType::COLON) {
            if (first.type == TokenType::NUMBER)
                throw std::runtime_error("Label cannot begin with a digit: " + first.text);
            if (first.type != TokenType::IDENTIFIER && first.type != TokenType::REGISTER)
                unexpectedToken(first);
            label = first.text;
            take();
            take();
        } else if (isWord(first) && isWord(second) && !isKnownWord(first) && isKnownWord(second)) {
            label = first.text; // COUNT EQU 5, or LOOP DCR C as some tools allow
            take();
        }
        const Token word = peek();
        if (word.type == TokenType::END_OF_INPUT) return;
        if (!isWord(word))
            throw std::runtime_error("Expected a mnemonic or a directive, not '" + word.text + "'" +
                                     at(word));
        take();
        this->word = upperCaseAscii(word.text);
        directive = directiveOf(this->word);
    }

    // Moves on to the next operand (past its comma); false after the last.
    bool nextOperand() {
        if (finished) return false;
        if (started) {
            const Token& separator = peek();
            if (separator.type == TokenType::END_OF_INPUT) {
                finished = true;
                return false;
            }
            if (separator.type != TokenType::COMMA) unexpectedToken(separator);
            take();
        }
        const Token& first = peek();
        if (first.type == TokenType::END_OF_INPUT && !started) {
            finished = true;
            return false;
        }
        started = true;
        if (isOperandEnd(first)) throw std::runtime_error("Missing operand" + at(first));
        return true;
    }

    const Token& peek(std::size_t ahead = 0) {
        while (pending.size() <= ahead)
            pending.push_back(lexer.next());
        return pending[ahead];
    }

    Token take() {
        peek();
        Token token = std::move(pending.front());
        pending.pop_front();
        return token;
    }

    [[noreturn]] void throwCount(std::size_t count) const {
        throw std::runtime_error(word + " takes " + std::to_string(count) +
                                 (count == 1 ? " operand" : " operands"));
    }

    std::string label;
    std::string word; // upper case; empty on a line that holds only a label
    Directive directive = Directive::NONE;

  private:
    Lexer lexer;
    std::deque<Token> pending;
    bool started = false;
    bool finished = false;
};

// An operand: a register name (upper case), a string, or a value.
struct Text {
    std::string bytes;
};
using Operand = std::variant<std::string, Text, std::int64_t>;

// Expressions: + - * / with the usual precedence, unary signs, parentheses; numbers, labels,
// character literals and "$". Values stay within 2^40 either way; the instruction checks the range
// it needs. An expression ends at its operand's comma or at the end of the line.
class Expression {
  public:
    Expression(Statement& statement, const SymbolTable& symbols, std::uint16_t here)
        : statement(statement), symbols(symbols), here(here) {}

    std::int64_t evaluate() {
        const std::int64_t value = sum();
        if (!isOperandEnd(current())) unexpectedToken(current());
        return value;
    }

  private:
    static constexpr std::int64_t LIMIT = std::int64_t{1} << 40;
    static constexpr int MAX_DEPTH = 32;

    const Token& current() { return statement.peek(); }
    Token advance() { return statement.take(); }

    static std::int64_t checked(std::int64_t value) {
        if (value > LIMIT || value < -LIMIT) throw std::runtime_error("Expression value too large");
        return value;
    }

    std::int64_t sum() {
        std::int64_t value = product();
        while (current().type == TokenType::PLUS || current().type == TokenType::MINUS) {
            const bool plus = advance().type == TokenType::PLUS;
            const std::int64_t right = product();
            value = checked(plus ? value + right : value - right);
        }
        return value;
    }

    std::int64_t product() {
        std::int64_t value = unary();
        while (current().type == TokenType::STAR || current().type == TokenType::SLASH) {
            const bool times = advance().type == TokenType::STAR;
            const std::int64_t right = unary();
            if (!times && right == 0) throw std::runtime_error("Division by zero");
            value = checked(times ? value * right : value / right);
        }
        return value;
    }

    // Signs are counted, not recursed into: a line of a million minus signs is just long.
    std::int64_t unary() {
        bool negative = false;
        while (current().type == TokenType::MINUS || current().type == TokenType::PLUS)
            negative ^= advance().type == TokenType::MINUS;
        const std::int64_t value = primary();
        return negative ? -value : value;
    }

    std::int64_t primary() {
        const Token token = advance();
        switch (token.type) {
        case TokenType::NUMBER: return checked(numberValue(token));
        case TokenType::DOLLAR: return here;
        case TokenType::IDENTIFIER: {
            const auto entry = symbols.find(token.text);
            if (entry == symbols.end()) throw std::runtime_error("Undefined symbol: " + token.text);
            return entry->second;
        }
        case TokenType::CHARACTER:
            if (token.text.size() != 1)
                throw std::runtime_error("A character literal holds one character: '" + token.text + "'");
            return static_cast<unsigned char>(token.text[0]);
        case TokenType::REGISTER:
            throw std::runtime_error("A register cannot be part of an expression: " + token.text);
        case TokenType::LPAREN: {
            if (++depth > MAX_DEPTH) throw std::runtime_error("Parentheses nested too deep" + at(token));
            const std::int64_t value = sum();
            --depth;
            if (current().type != TokenType::RPAREN) throw std::runtime_error("Expected ')'" + at(current()));
            advance();
            return value;
        }
        default: unexpectedToken(token);
        }
    }

    Statement& statement;
    const SymbolTable& symbols;
    std::uint16_t here;
    int depth = 0;
};

// The operand the statement stands at (after nextOperand()).
Operand readOperand(Statement& statement, const SymbolTable& symbols, std::uint16_t here) {
    if (isOperandEnd(statement.peek(1))) {
        if (statement.peek().type == TokenType::REGISTER) return upperCaseAscii(statement.take().text);
        if (isText(statement.peek())) return Text{statement.take().text};
    }
    return Expression(statement, symbols, here).evaluate();
}

std::int64_t readValue(Statement& statement, const SymbolTable& symbols, std::uint16_t here) {
    const Token start = statement.peek();
    const Operand operand = readOperand(statement, symbols, here);
    if (const auto* value = std::get_if<std::int64_t>(&operand)) return *value;
    throw std::runtime_error("Expected a value" + at(start));
}

// The one value of ORG, DS, EQU and SET (and END, where it may be missing).
std::optional<std::int64_t> onlyValue(Statement& statement, const SymbolTable& symbols, std::uint16_t here,
                                      bool optional = false) {
    if (!statement.nextOperand()) {
        if (optional) return std::nullopt;
        statement.throwCount(1);
    }
    const std::int64_t value = readValue(statement, symbols, here);
    if (statement.nextOperand()) statement.throwCount(1);
    return value;
}

// Skips the operand the statement stands at without evaluating it (its labels may lie ahead) and
// gives its size in DB: a string is its length, anything else one byte.
std::uint32_t skipOperand(Statement& statement) {
    if (isOperandEnd(statement.peek(1)) && isText(statement.peek()))
        return static_cast<std::uint32_t>(statement.take().text.size());
    int depth = 0;
    while (!(isOperandEnd(statement.peek()) && depth <= 0) &&
           statement.peek().type != TokenType::END_OF_INPUT) {
        const TokenType type = statement.take().type;
        if (type == TokenType::LPAREN) ++depth;
        if (type == TokenType::RPAREN) --depth;
    }
    return 1;
}

struct Range {
    std::int64_t lowest;
    std::int64_t highest;
    const char* what;
};
constexpr Range BYTE_RANGE = {-128, 255, "a byte"};
constexpr Range WORD_RANGE = {-32768, 65535, "a word"};
constexpr Range COUNT_RANGE = {0, 65535, "an address"};

// A value in range, as the machine stores it (negative values in two's complement).
std::uint32_t inRange(std::int64_t value, const Range& range) {
    if (value < range.lowest || value > range.highest)
        throw std::runtime_error("Value out of range for " + std::string(range.what) + ": " +
                                 std::to_string(value));
    return static_cast<std::uint32_t>(value) & (range.highest == 255 ? 0xFFu : 0xFFFFu);
}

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
    const InstructionInfo* info = findInstruction(word);
    return info ? info->size : 0;
}

// The operand texts the encoders read: a register by its upper-case name, a value as decimal text.
// A byte operand (two-byte instruction) and a word operand (three-byte one) are range-checked here.
// No encoder looks past its third operand (see the standard syntax's encodeLine), so no more are kept.
std::vector<std::uint8_t> encodeInstruction(Statement& statement, const SymbolTable& symbols,
                                            std::uint16_t here) {
    constexpr std::size_t KEPT_OPERANDS = 3;
    const InstructionInfo* info = findInstruction(statement.word);
    std::vector<std::string> texts;
    while (statement.nextOperand()) {
        const Token start = statement.peek();
        const Operand operand = readOperand(statement, symbols, here); // every operand is checked
        if (texts.size() == KEPT_OPERANDS) continue;
        if (const auto* name = std::get_if<std::string>(&operand)) {
            texts.push_back(*name);
        } else if (const auto* value = std::get_if<std::int64_t>(&operand)) {
            const std::uint8_t size = info ? info->size : 0;
            if (size == 2)
                texts.push_back(std::to_string(inRange(*value, BYTE_RANGE)));
            else if (size == 3)
                texts.push_back(std::to_string(inRange(*value, WORD_RANGE)));
            else
                texts.push_back(std::to_string(*value));
        } else {
            throw std::runtime_error("A string can only follow DB" + at(start));
        }
    }
    // Operands first, as in the standard syntax: an undefined symbol is reported before an unknown word.
    if (!info) throw std::runtime_error("Unknown instruction: " + statement.word);
    auto bytes = info->encoder(texts);
    if (bytes.size() != info->size)
        throw std::runtime_error("Size mismatch for " + statement.word + ": expected " +
                                 std::to_string(info->size) + ", got " + std::to_string(bytes.size()));
    return bytes;
}

std::vector<std::uint8_t> dataBytes(Statement& statement, const SymbolTable& symbols, std::uint16_t here) {
    std::vector<std::uint8_t> bytes;
    while (statement.nextOperand()) {
        const Token start = statement.peek();
        const Operand operand = readOperand(statement, symbols, here);
        if (const auto* text = std::get_if<Text>(&operand)) {
            if (statement.directive == Directive::DW)
                throw std::runtime_error("A string can only follow DB" + at(start));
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
            throw std::runtime_error("A register cannot be data" + at(start));
        }
    }
    if (bytes.empty()) throw std::runtime_error(statement.word + " needs at least one value");
    return bytes;
}

// Both passes walk the lines with this state; the first pass defines the labels, the second makes
// the bytes with every label known.
class Passes {
  public:
    Passes(const std::vector<std::string>& lines, const AssemblyOptions& options, Assembly& result)
        : lines(lines), options(options), result(result) {
        for (const std::string& line : lines)
            prepared.push_back(prepareExtendedLine(line));
    }

    void run() {
        firstPass();
        result.symbols.insert(symbols.begin(), symbols.end());
        secondPass();
    }

  private:
    void define(const std::string& name, std::int64_t value, bool redefinable) {
        const std::uint16_t address = static_cast<std::uint16_t>(inRange(value, WORD_RANGE));
        if (symbols.contains(name) && !(redefinable && setNames.contains(name)))
            throw std::runtime_error("Symbol defined twice: " + name);
        if (redefinable) setNames[name] = true;
        symbols[name] = address;
    }

    void firstPass() {
        std::uint32_t counter = options.start;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            try {
                if (prepared[i].empty()) continue;
                Statement statement(prepared[i], i);
                const auto here = static_cast<std::uint16_t>(counter);
                switch (statement.directive) {
                case Directive::EQU:
                case Directive::SET:
                    if (statement.label.empty())
                        throw std::runtime_error(statement.word + " needs a name before it");
                    define(statement.label, *onlyValue(statement, symbols, here),
                           statement.directive == Directive::SET);
                    continue;
                case Directive::ORG:
                    counter = inRange(*onlyValue(statement, symbols, here), COUNT_RANGE);
                    if (!startFromOrg) startFromOrg = static_cast<std::uint16_t>(counter);
                    break;
                default: break;
                }
                if (!statement.label.empty()) define(statement.label, counter, false);
                switch (statement.directive) {
                case Directive::END: return;
                case Directive::DS:
                    counter += inRange(*onlyValue(statement, symbols, here), COUNT_RANGE);
                    break;
                case Directive::DB:
                case Directive::DW: counter += dataSize(statement); break;
                case Directive::NONE: counter += instructionSize(statement.word); break;
                default: break;
                }
                counter = std::min<std::uint32_t>(counter, ProgramBuilder::MEMORY_SIZE);
            } catch (const std::exception& error) {
                if (!firstError) firstError = LineFailure{i, error.what()};
            }
        }
    }

    void secondPass() {
        ProgramBuilder builder(result, options.start);
        result.startAddress = startFromOrg.value_or(options.start);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            builder.beginLine(lines[i]);
            if (firstError && firstError->index == i) throw *firstError;
            try {
                if (prepared[i].empty()) continue;
                Statement statement(prepared[i], i);
                if (!assembleStatement(statement, builder)) return;
            } catch (const std::exception& error) {
                throw LineFailure{i, error.what()};
            }
        }
    }

    // False after END: the lines after it are not part of the program.
    bool assembleStatement(Statement& statement, ProgramBuilder& builder) {
        const std::uint16_t here = builder.here();
        switch (statement.directive) {
        case Directive::NONE:
            if (!statement.word.empty()) builder.emit(encodeInstruction(statement, symbols, here));
            return true;
        case Directive::ORG:
            builder.moveTo(
                static_cast<std::uint16_t>(inRange(*onlyValue(statement, symbols, here), COUNT_RANGE)));
            return true;
        case Directive::DB:
        case Directive::DW: builder.emit(dataBytes(statement, symbols, here)); return true;
        case Directive::DS:
            builder.reserve(inRange(*onlyValue(statement, symbols, here), COUNT_RANGE));
            return true;
        case Directive::EQU: return true;
        case Directive::SET:
            // A SET name takes its values in source order.
            symbols[statement.label] =
                static_cast<std::uint16_t>(inRange(*onlyValue(statement, symbols, here), WORD_RANGE));
            return true;
        case Directive::END:
            if (const auto start = onlyValue(statement, symbols, here, true))
                result.startAddress = static_cast<std::uint16_t>(inRange(*start, COUNT_RANGE));
            return false;
        }
        return true;
    }

    const std::vector<std::string>& lines;
    const AssemblyOptions& options;
    Assembly& result;
    std::vector<std::string> prepared;
    SymbolTable symbols;
    std::map<std::string, bool> setNames;
    std::optional<std::uint16_t> startFromOrg;
    std::optional<LineFailure> firstError;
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
        } else if (c == ';') {
            end = i;
            break;
        }
    }
    std::string prepared = line.substr(0, end);
    trim(prepared);
    return prepared;
}

bool isDirective(const std::string& upperWord) {
    return directiveOf(upperWord) != Directive::NONE;
}

void assembleExtended(const std::vector<std::string>& lines, const AssemblyOptions& options,
                      Assembly& result) {
    Passes(lines, options, result).run();
}
