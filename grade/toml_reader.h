#pragma once
// Reading the values of an assignment file's TOML: each reader checks the type and range of one
// node and, when it is wrong, throws AssignmentError at that node's line and column.

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 1
#include <toml++/toml.h>

#include "grade/assignment_file.h"
#include "log/excerpt.h"

inline const std::set<std::string> BYTE_REGISTERS = {"A", "B", "C", "D", "E", "H", "L"};
inline const std::set<std::string> WORD_REGISTERS = {"BC", "DE", "HL", "SP", "PC"};
inline const std::set<std::string> FLAG_NAMES = {"S", "Z", "AC", "P", "CY"};

// The file being read: every error names it and the place of the node at fault.
class TomlReader {
  public:
    explicit TomlReader(std::string file) : file(std::move(file)) {}

    [[noreturn]] void fail(const toml::node& at, const std::string& message) const {
        const toml::source_region& where = at.source();
        throw AssignmentError(file, where.begin.line, where.begin.column, message);
    }

    // Refuses every key of table not in known: a misspelt key must not be silently ignored.
    void onlyKeys(const toml::table& table, std::initializer_list<std::string_view> known) const {
        for (const auto& [key, value] : table)
            if (std::find(known.begin(), known.end(), key.str()) == known.end())
                fail(value, "unknown key \"" + excerpt(std::string(key.str())) + "\"");
    }

    const toml::table& table(const toml::node& node, const std::string& what) const {
        if (const toml::table* t = node.as_table()) return *t;
        fail(node, what + " must be a table");
    }
    const toml::array& array(const toml::node& node, const std::string& what) const {
        if (const toml::array* a = node.as_array()) return *a;
        fail(node, what + " must be a list");
    }
    std::string text(const toml::node& node, const std::string& what) const {
        if (const auto value = node.value<std::string>()) return *value;
        fail(node, what + " must be a text in quotes");
    }
    bool flag(const toml::node& node, const std::string& what) const {
        if (const toml::value<bool>* value = node.as_boolean()) return value->get();
        if (const auto value = node.as_integer(); value && (value->get() == 0 || value->get() == 1))
            return value->get() == 1;
        fail(node, what + " must be true or false (or 1 or 0)");
    }
    std::uint64_t number(const toml::node& node, const std::string& what, std::uint64_t max) const {
        const toml::value<std::int64_t>* value = node.as_integer();
        if (!value) fail(node, what + " must be a whole number");
        if (value->get() < 0 || static_cast<std::uint64_t>(value->get()) > max)
            fail(node, what + " must be from 0 to " + std::to_string(max) + ", not " +
                           std::to_string(value->get()));
        return static_cast<std::uint64_t>(value->get());
    }
    std::uint8_t byte(const toml::node& node, const std::string& what) const {
        return static_cast<std::uint8_t>(number(node, what, 0xFF));
    }
    std::uint16_t word(const toml::node& node, const std::string& what) const {
        return static_cast<std::uint16_t>(number(node, what, 0xFFFF));
    }
    double seconds(const toml::node& node, const std::string& what) const {
        const std::optional<double> value = node.value<double>();
        if (!value || !(*value > 0) || *value > 3600)
            fail(node, what + " must be a number of seconds above 0, at most 3600");
        return *value;
    }
    std::vector<std::uint8_t> bytes(const toml::node& node, const std::string& what) const {
        std::vector<std::uint8_t> values;
        for (const toml::node& element : array(node, what))
            values.push_back(byte(element, what + "'s values"));
        if (values.empty()) fail(node, what + " needs at least one value");
        return values;
    }

    RegisterSettings registers(const toml::node& node) const {
        RegisterSettings settings;
        for (const auto& [key, value] : table(node, "registers")) {
            const std::string name = std::string(key.str());
            if (BYTE_REGISTERS.contains(name))
                settings[name] = byte(value, "register " + name);
            else if (WORD_REGISTERS.contains(name))
                settings[name] = word(value, "register " + name);
            else
                fail(value,
                     "no register is named \"" + excerpt(name) + "\" (A B C D E H L, BC DE HL, SP PC)");
        }
        return settings;
    }
    FlagSettings flags(const toml::node& node) const {
        FlagSettings settings;
        for (const auto& [key, value] : table(node, "flags")) {
            const std::string name = std::string(key.str());
            if (!FLAG_NAMES.contains(name))
                fail(value, "no flag is named \"" + excerpt(name) + "\" (S Z AC P CY)");
            settings[name] = flag(value, "flag " + name);
        }
        return settings;
    }
    // [{ at = 0x2050, bytes = [1, 2] }, { at = 0x3000, fill = 0, count = 16 }]
    std::vector<MemoryBytes> memory(const toml::node& node) const {
        std::vector<MemoryBytes> blocks;
        for (const toml::node& element : array(node, "memory")) {
            const toml::table& block = table(element, "each memory entry");
            onlyKeys(block, {"at", "bytes", "fill", "count"});
            MemoryBytes bytesAt{word(need(block, "at", element), "at"), {}};
            if (const toml::node* listed = block.get("bytes")) {
                if (block.contains("fill") || block.contains("count"))
                    fail(element, "a memory entry has either bytes or fill and count, not both");
                bytesAt.bytes = bytes(*listed, "bytes");
            } else {
                const std::uint8_t fill = byte(need(block, "fill", element), "fill");
                bytesAt.bytes.assign(number(need(block, "count", element), "count", 0x10000), fill);
            }
            if (bytesAt.address + bytesAt.bytes.size() > 0x10000)
                fail(element, "the bytes run past the end of memory (FFFFH)");
            blocks.push_back(std::move(bytesAt));
        }
        return blocks;
    }
    const toml::node& need(const toml::table& table, std::string_view key, const toml::node& at) const {
        if (const toml::node* node = table.get(key)) return *node;
        fail(at, "missing \"" + std::string(key) + "\"");
    }

  private:
    std::string file;
};
