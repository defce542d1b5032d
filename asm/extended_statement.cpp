#include "asm/extended_statement.h"

#include <map>
#include <stdexcept>

#include "asm/ascii.h"
#include "asm/instruction_table.h"
#include "asm/parser.h"

namespace {

const std::map<std::string, Directive, std::less<>> DIRECTIVES = {
    {"ORG", Directive::ORG}, {"DB", Directive::DB},   {"DW", Directive::DW},  {"DS", Directive::DS},
    {"EQU", Directive::EQU}, {"SET", Directive::SET}, {"END", Directive::END}};

[[noreturn]] void unexpectedToken(const Token& token) {
    if (token.type == TokenType::END_OF_INPUT) throw std::runtime_error("Missing value" + atColumn(token));
    throw std::runtime_error("Unexpected '" + token.text + "'" + atColumn(token));
}

bool isWord(const Token& token) {
    return token.type == TokenType::IDENTIFIER;
}

bool isKnownWord(const Token& token) {
    const std::string upper = upperCaseAscii(token.text);
    return directiveOf(upper) != Directive::NONE || findExtendedInstruction(upper) != nullptr;
}

// A string, or a quoted text of other than one character: only DB takes these.
bool isText(const Token& token) {
    return token.type == TokenType::STRING || (token.type == TokenType::CHARACTER && token.text.size() != 1);
}

// Expressions: + - * / with the usual precedence, unary signs, parentheses; numbers, labels,
// character literals and "$". Values stay within 2^40 either way; the instruction checks the range
// it needs. An expression ends at its operand's comma or at the end of the line.
class Expression {
  public:
    Expression(Statement& statement, const ValueContext& context) : statement(statement), context(context) {}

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

    std::int64_t sum() { return level(TokenType::PLUS, TokenType::MINUS, &Expression::product); }
    std::int64_t product() { return level(TokenType::STAR, TokenType::SLASH, &Expression::unary); }

    // One precedence level, taken left to right: operands of the level above between its two
    // operators.
    std::int64_t level(TokenType first, TokenType second, std::int64_t (Expression::*operand)()) {
        std::int64_t value = (this->*operand)();
        while (current().type == first || current().type == second) {
            const TokenType op = advance().type;
            value = apply(op, value, (this->*operand)());
        }
        return value;
    }

    static std::int64_t apply(TokenType op, std::int64_t left, std::int64_t right) {
        switch (op) {
        case TokenType::PLUS: return checked(left + right);
        case TokenType::MINUS: return checked(left - right);
        case TokenType::STAR: return checked(left * right);
        default:
            if (right == 0) throw std::runtime_error("Division by zero");
            return checked(left / right);
        }
    }

    // Signs are counted, not recursed into: a line of a million minus signs is just long.
    std::int64_t unary() {
        bool negative = false;
        while (current().type == TokenType::MINUS || current().type == TokenType::PLUS)
            negative ^= advance().type == TokenType::MINUS;
        const std::int64_t value = primary();
        return negative ? -value : value;
    }

    // In the hexadecimal radix any number may read other than meant (1010B), wherever it stands.
    std::int64_t number(const Token& token) {
        const std::int64_t value = checked(numberValue(token, statement.radix()));
        if (statement.radix() == NumberRadix::HEXADECIMAL && context.warnings &&
            context.warnings->size() < MAX_WARNINGS_PER_LINE)
            if (auto warning = numberWarning(token.text, value, NumberRadix::HEXADECIMAL, NumberUse::OTHER))
                context.warnings->push_back(std::move(*warning));
        return value;
    }

    std::int64_t primary() {
        const Token token = advance();
        switch (token.type) {
        case TokenType::NUMBER: return number(token);
        case TokenType::DOLLAR: return context.here;
        case TokenType::IDENTIFIER: {
            const auto entry = context.symbols.find(token.text);
            if (entry == context.symbols.end() && isHexWithLetterFirst(token.text))
                return hexWithLetterFirst(token.text);
            if (entry == context.symbols.end()) throw std::runtime_error("Undefined symbol: " + token.text);
            return entry->second;
        }
        case TokenType::CHARACTER:
            if (token.text.size() != 1)
                throw std::runtime_error("A character literal holds one character: '" + token.text + "'");
            return static_cast<unsigned char>(token.text[0]);
        case TokenType::REGISTER:
            throw std::runtime_error("A register cannot be part of an expression: " + token.text);
        case TokenType::LPAREN: {
            if (++depth > MAX_DEPTH)
                throw std::runtime_error("Parentheses nested too deep" + atColumn(token));
            const std::int64_t value = sum();
            --depth;
            if (current().type != TokenType::RPAREN)
                throw std::runtime_error("Expected ')'" + atColumn(current()));
            advance();
            return value;
        }
        default: unexpectedToken(token);
        }
    }

    // E100H or ffh, which other tools read as numbers: taken as one when no symbol has the name.
    std::int64_t hexWithLetterFirst(const std::string& text) {
        if (context.warnings && context.warnings->size() < MAX_WARNINGS_PER_LINE)
            context.warnings->push_back(text + " is read as the hexadecimal number 0" + text + "; write 0" +
                                        text + " (a number begins with a digit)");
        Token number{TokenType::NUMBER, "0" + text, 1, 1};
        return numberValue(number);
    }

    Statement& statement;
    const ValueContext& context;
    int depth = 0;
};

} // namespace

Directive directiveOf(const std::string& upperWord) {
    const auto entry = DIRECTIVES.find(upperWord);
    return entry == DIRECTIVES.end() ? Directive::NONE : entry->second;
}

std::string atColumn(const Token& token) {
    return " at column " + std::to_string(token.column);
}

bool isOperandEnd(const Token& token) {
    return token.type == TokenType::COMMA || token.type == TokenType::END_OF_INPUT;
}

Statement::Statement(const std::string& prepared, std::size_t lineNumber, NumberRadix radix)
    : lexer(prepared, Syntax::EXTENDED, lineNumber, radix) {
    const Token first = peek(0);
    const Token second = peek(1);
    if (second.type == TokenType::COLON) {
        if (first.type == TokenType::NUMBER)
            throw std::runtime_error("Label cannot begin with a digit: " + first.text);
        if (first.type != TokenType::IDENTIFIER && first.type != TokenType::REGISTER) unexpectedToken(first);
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
                                 atColumn(word));
    take();
    this->word = upperCaseAscii(word.text);
    directive = directiveOf(this->word);
}

bool Statement::nextOperand() {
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
    if (isOperandEnd(first)) throw std::runtime_error("Missing operand" + atColumn(first));
    return true;
}

void Statement::throwCount(std::size_t count) const {
    throw std::runtime_error(word + " takes " + std::to_string(count) +
                             (count == 1 ? " operand" : " operands"));
}

// The operand the statement stands at (after nextOperand()).
Operand readOperand(Statement& statement, const ValueContext& context) {
    if (isOperandEnd(statement.peek(1))) {
        if (statement.peek().type == TokenType::REGISTER) return upperCaseAscii(statement.take().text);
        if (isText(statement.peek())) return Text{statement.take().text};
    }
    return Expression(statement, context).evaluate();
}

std::int64_t readValue(Statement& statement, const ValueContext& context) {
    const Token start = statement.peek();
    const Operand operand = readOperand(statement, context);
    if (const auto* value = std::get_if<std::int64_t>(&operand)) return *value;
    throw std::runtime_error("Expected a value" + atColumn(start));
}

// The one value of ORG, DS, EQU and SET (and END, where it may be missing).
std::optional<std::int64_t> onlyValue(Statement& statement, const ValueContext& context, bool optional) {
    if (!statement.nextOperand()) {
        if (optional) return std::nullopt;
        statement.throwCount(1);
    }
    const std::int64_t value = readValue(statement, context);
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

// A value in range, as the machine stores it (negative values in two's complement).
std::uint32_t inRange(std::int64_t value, const Range& range) {
    if (value < range.lowest || value > range.highest)
        throw std::runtime_error("Value out of range for " + std::string(range.what) + ": " +
                                 std::to_string(value));
    return static_cast<std::uint32_t>(value) & (range.highest == 255 ? 0xFFu : 0xFFFFu);
}
