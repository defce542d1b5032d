// One source line through the lexer, the parser and the line encoder, and the line alone as a
// program in both syntaxes near the top of memory.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/assembly.h"
#include "asm/lexer.h"
#include "asm/parser.h"
#include "log/excerpt.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    discardNarration();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);

    for (const Syntax syntax : {Syntax::STANDARD, Syntax::EXTENDED}) {
        try {
            const auto tokens = Lexer(line, syntax).tokenize();
            if (tokens.empty() || tokens.back().type != TokenType::END_OF_INPUT) __builtin_trap();
            Parser(tokens).parse();
        } catch (const std::exception&) {
        }
    }

    // Labels that the line may refer to, as a first pass would leave them.
    const SymbolTable symbols = {{"LOOP", 0x1234}, {"END", 0xFFFF}};
    std::string prepared = line;
    prepareLine(prepared);
    try {
        const auto bytes = encodeLine(prepared, symbols);
        if (bytes.size() > 3) __builtin_trap();
    } catch (const std::exception&) {
    }

    // Near the top, so a program that runs past FFFF must be refused, never wrapped.
    for (const Syntax syntax : {Syntax::STANDARD, Syntax::EXTENDED}) {
        const Assembly assembly = assemble({line}, {0xFFFE, syntax});
        if (assembly.ok() == assembly.error.has_value()) __builtin_trap();
        if (assembly.lines.size() > 1) __builtin_trap();
        // Cut to 200 characters and "... (N characters)".
        constexpr std::size_t MOST = MAX_ECHOED_CHARACTERS + 40;
        if (assembly.error && (assembly.error->line.size() > MOST || assembly.error->message.size() > MOST))
            __builtin_trap();
    }
    return 0;
}
