// One source line through the lexer, the parser and assembleLine, and through the first pass.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/lexer.h"
#include "asm/parser.h"
#include "sim/kestrin.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    discardNarration();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kestrin simulator;
    const std::string line(reinterpret_cast<const char*>(data), size);

    const auto tokens = Lexer(line).tokenize();
    if (tokens.empty() || tokens.back().type != TokenType::END_OF_INPUT) __builtin_trap();
    try {
        Parser(tokens).parse();
    } catch (const std::exception&) {
    }

    // Labels that the line may refer to, as a first pass would leave them.
    symbolTable.clear();
    symbolTable["LOOP"] = 0x1234;
    symbolTable["END"] = 0xFFFF;
    std::vector<std::string> lines = {line};
    firstPass(lines, 0xFFFE);

    std::string prepared = line;
    prepareLine(prepared);
    std::uint16_t address = 0xFFFE; // near the top, so multi-byte instructions wrap
    try {
        const auto bytes = assembleLine(simulator, prepared, address);
        if (static_cast<std::uint16_t>(0xFFFE + bytes.size()) != address) __builtin_trap();
    } catch (const std::exception&) {
    }
    return 0;
}
