#include "asm/extended_syntax.h"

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

using Tokens = std::vector<Token>;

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

// One line cut into its parts: [label[:]] [mnemonic or directive] [operand {, operand}]. The
// operands are read one at a time, so a DB of millions of values needs no list of them.
class Statement {
  public:
    Statement(const std::string& prepared, std::size_t index) : lexer(prepared, Syntax::EXTENDED, index + 1) {
        const Token first = take();
        const Token second = take();
        if (second.type == TokenType::COLON) {
            if (first.type == TokenType::NUMBER)
                throw std::runtime_error("Label cannot begin with a digit: " + first.text);
            if (first.type != TokenType::IDENTIFIER && first.type != TokenType::REGISTER)
                unexpectedToken(first);
            label = first.text;
        } else if (isWord(first) && isWord(second) && !isKnownWord(first) && isKnownWord(second)) {
            label = first.text; // COUNT EQU 5, or LOOP DCR C as some tools allow
            pending.push_back(second);
        } else {
            pending.push_back(first);
            pending.push_back(second);
        }
        const Token word = take();
        if (word.type == TokenType::END_OF_INPUT) {
            finished = true;
            return;
        }
        if (!isWord(word))
            throw std::runtime_error("Expected a mnemonic or a directive, not '" + word.text + "'" +
                                     at(word));
        this->word = upperCaseAscii(word.text);
        directive = directiveOf(this->word);
    }

    // The next operand's tokens, ending with an end token; nullopt after the last.
    std::optional<Tokens> nextOperand() {
        if (finished) return std::nullopt;
        Tokens operand;
        int depth = 0;
        for (;;) {
            const Token token = take();
            const bool end = token.type == TokenType::END_OF_INPUT;
            if (end || (token.type == TokenType::COMMA && depth == 0)) {
                finished = end;
                if (operand.empty()) {
                    if (end && !readAny) return std::nullopt;
                    throw std::runtime_error("Missing operand" + at(token));
                }
                operand.push_back(Token{TokenType::END_OF_INPUT, "", token.line, token.column});
                readAny = true;
                return operand;
            }
            if (token.type == TokenType::LPAREN) ++depth;
            if (token.type == TokenType::RPAREN) --depth;
            operand.push_back(token);
        }
    }

    // Exactly count operands (at most count when optional), or an error naming the directive.
    std::vector<Tokens> operands(std::size_t count, bool optional = false) {
        std::vector<Tokens> all;
        while (auto operand = nextOperand()) {
            if (all.size() == count) throwCount(count);
            all.push_back(std::move(*operand));
        }
        if (all.size() != count && !(optional && all.empty())) throwCount(count);
        return all;
    }

    std::string label;
    std::string word; // upper case; empty on a line that holds only a label
    Directive directive = Directive::NONE;

  private:
    [[noreturn]] void throwCount(std::size_t count) const {
        throw std::runtime_error(word + " takes " + std::to_string(count) +
                                 (count == 1 ? " operand" : " operands"));
    }

    Token take() {
        if (pending.empty()) return lexer.next();
        Token token = pending.front();
        pending.erase(pending.begin());
        return token;
    }

    Lexer lexer;
    std::vector<Token> pending;
    bool finished = false;
    bool readAny = false;
};

// An operand: a register name (upper case), a string, or a value.
struct Text {
    std::string bytes;
};
using Operand = std::variant<std::string, Text, std::int64_t>;

// Expressions: + - * / with the usual precedence, unary signs, parentheses; numbers, labels,
// character literals and "$". Values are 64-bit; the instruction checks the range it needs.
class Expression {
  public:
    Expression(const Tokens& tokens, const SymbolTable& symbols, std::uint16_t here)
        : tokens(tokens), symbols(symbols), here(here) {}

    std::int64_t evaluate() {
        const std::int64_t value = sum();
        if (current().type != TokenType::END_OF_INPUT) unexpectedToken(current());
        return value;
    }

  private:
    static constexpr std::int64_t LIMIT = std::int64_t{1} << 40;

    const Token& current() const { return tokens[index]; }
    const Token& advance() { return tokens[index < tokens.size() - 1 ? index++ : index]; }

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

    std::int64_t unary() {
        if (current().type == TokenType::MINUS) {
            advance();
            return -unary();
        }
        if (current().type == TokenType::PLUS) advance();
        return primary();
    }

    std::int64_t primary() {
        const Token& token = advance();
        switch (token.type) {
        case TokenType::NUMBER: return numberValue(token);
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

    static constexpr int MAX_DEPTH = 32;
    const Tokens& tokens;
    const SymbolTable& symbols;
    std::uint16_t here;
    std::size_t index = 0;
    int depth = 0;
};

Operand operandOf(const Tokens& tokens, const SymbolTable& symbols, std::uint16_t here) {
    if (tokens.size() == 2) {
        const Token& only = tokens[0];
        if (only.type == TokenType::REGISTER) return upperCaseAscii(only.text);
        if (only.type == TokenType::STRING || (only.type == TokenType::CHARACTER && only.text.size() != 1))
            return Text{only.text};
    }
    return Expression(tokens, symbols, here).evaluate();
}

std::int64_t valueOf(const Tokens& tokens, const SymbolTable& symbols, std::uint16_t here) {
    const Operand operand = operandOf(tokens, symbols, here);
    if (const auto* value = std::get_if<std::int64_t>(&operand)) return *value;
    throw std::runtime_error("Expected a value" + at(tokens[0]));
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

bool isText(const Tokens& operand) {
    return operand.size() == 2 && (operand[0].type == TokenType::STRING ||
                                   (operand[0].type == TokenType::CHARACTER && operand[0].text.size() != 1));
}

// DB's size needs no values: a string is its length, anything else one byte.
std::uint32_t dbSize(Statement& statement) {
    std::uint32_t size = 0;
    while (const auto operand = statement.nextOperand())
        size += isText(*operand) ? static_cast<std::uint32_t>((*operand)[0].text.size()) : 1;
    return size;
}

std::uint32_t dwSize(Statement& statement) {
    std::uint32_t size = 0;
    while (statement.nextOperand())
        size += 2;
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
    while (const auto tokens = statement.nextOperand()) {
        if (texts.size() == KEPT_OPERANDS) {
            operandOf(*tokens, symbols, here); // still checked, as every operand is
            continue;
        }
        const Operand operand = operandOf(*tokens, symbols, here);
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
            throw std::runtime_error("A string can only follow DB" + at((*tokens)[0]));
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
    while (const auto tokens = statement.nextOperand()) {
        const Operand operand = operandOf(*tokens, symbols, here);
        if (const auto* text = std::get_if<Text>(&operand)) {
            if (statement.directive == Directive::DW)
                throw std::runtime_error("A string can only follow DB" + at((*tokens)[0]));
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
            throw std::runtime_error("A register cannot be data" + at((*tokens)[0]));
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
                case Directive::SET: {
                    const auto operands = statement.operands(1);
                    if (statement.label.empty())
                        throw std::runtime_error(statement.word + " needs a name before it");
                    define(statement.label, valueOf(operands[0], symbols, here),
                           statement.directive == Directive::SET);
                    continue;
                }
                case Directive::ORG:
                    counter = inRange(valueOf(statement.operands(1)[0], symbols, here), COUNT_RANGE);
                    if (!startFromOrg) startFromOrg = static_cast<std::uint16_t>(counter);
                    break;
                default: break;
                }
                if (!statement.label.empty()) define(statement.label, counter, false);
                switch (statement.directive) {
                case Directive::END: return;
                case Directive::DS:
                    counter += inRange(valueOf(statement.operands(1)[0], symbols, here), COUNT_RANGE);
                    break;
                case Directive::DB: counter += dbSize(statement); break;
                case Directive::DW: counter += dwSize(statement); break;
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
            builder.moveTo(static_cast<std::uint16_t>(
                inRange(valueOf(statement.operands(1)[0], symbols, here), COUNT_RANGE)));
            return true;
        case Directive::DB:
        case Directive::DW: builder.emit(dataBytes(statement, symbols, here)); return true;
        case Directive::DS:
            builder.reserve(inRange(valueOf(statement.operands(1)[0], symbols, here), COUNT_RANGE));
            return true;
        case Directive::EQU: return true;
        case Directive::SET:
            // A SET name takes its values in source order.
            symbols[statement.label] = static_cast<std::uint16_t>(
                inRange(valueOf(statement.operands(1)[0], symbols, here), WORD_RANGE));
            return true;
        case Directive::END: {
            const auto operands = statement.operands(1, true);
            if (!operands.empty())
                result.startAddress =
                    static_cast<std::uint16_t>(inRange(valueOf(operands[0], symbols, here), COUNT_RANGE));
            return false;
        }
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
