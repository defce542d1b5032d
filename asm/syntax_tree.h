#pragma once
// The syntax tree of one source line. A parent owns its children.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ASTNode {
    virtual ~ASTNode() = default;
};

using NodePtr = std::unique_ptr<ASTNode>;

struct InstructionAST : ASTNode {
    std::string mnemonic; // as written, case kept
    std::vector<NodePtr> operands;
};

struct Register : ASTNode {
    std::string name;
};

struct Identifier : ASTNode {
    std::string name;
};

struct NumberLiteral : ASTNode {
    std::int64_t value = 0;
    std::string text; // as written, e.g. 5000 or 1388H
};

struct StringLiteral : ASTNode {
    std::string value;
};

// A bracketed operand: [displacement base + index + scale], every part optional.
struct MemoryAddress : ASTNode {
    NodePtr displacement;
    NodePtr base;
    NodePtr index;
    std::int32_t scale = 1;
};
