#include "grade/assignment_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 1
#include <toml++/toml.h>

#include "asm/instruction_table.h"
#include "io/file_writer.h"
#include "log/excerpt.h"

namespace {

constexpr std::uintmax_t MAX_FILE_BYTES = 1 << 20;

const std::set<std::string> BYTE_REGISTERS = {"A", "B", "C", "D", "E", "H", "L"};
const std::set<std::string> WORD_REGISTERS = {"BC", "DE", "HL", "SP", "PC"};
const std::set<std::string> FLAG_NAMES = {"S", "Z", "AC", "P", "CY"};

// The file being read: every error names it and the place of the node at fault.
class Reader {
  public:
    explicit Reader(std::string file) : file(std::move(file)) {}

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
        if (const auto value = node.value<bool>()) return *value;
        if (const auto value = node.as_integer(); value && (value->get() == 0 || value->get() == 1))
            return value->get() == 1;
        fail(node, what + " must be true or false (or 1 or 0)");
    }
    std::uint64_t number(const toml::node& node, const std::string& what, std::uint64_t max) const {
        const toml::value<std::int64_t>* value = node.as_integer();
        if (!value) fail(node, what + " must be a whole number");
        if (value->get() < 0 || static_cast<std::uint64_t>(value->get()) > max)
            fail(node, what + " must be from 0 to " + std::to_string(max) + ", not " + std::to_string(value->get()));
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
        if (!value || !(*value > 0) || *value > 3600) fail(node, what + " must be a number of seconds above 0, at most 3600");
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
                fail(value, "no register is named \"" + excerpt(name) + "\" (A B C D E H L, BC DE HL, SP PC)");
        }
        return settings;
    }
    FlagSettings flags(const toml::node& node) const {
        FlagSettings settings;
        for (const auto& [key, value] : table(node, "flags")) {
            const std::string name = std::string(key.str());
            if (!FLAG_NAMES.contains(name)) fail(value, "no flag is named \"" + excerpt(name) + "\" (S Z AC P CY)");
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

std::vector<std::string> mnemonics(const Reader& reader, const toml::node& node, const std::string& what) {
    std::vector<std::string> names;
    for (const toml::node& element : reader.array(node, what)) {
        std::string name = reader.text(element, what + "'s mnemonics");
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        if (!findInstruction(name)) reader.fail(element, "\"" + excerpt(name) + "\" is no 8085 mnemonic");
        names.push_back(name);
    }
    return names;
}

CaseSetup readSetup(const Reader& reader, const toml::node& node) {
    const toml::table& table = reader.table(node, "setup");
    reader.onlyKeys(table, {"registers", "flags", "memory", "inputs", "interrupts", "sid"});
    CaseSetup setup;
    if (const toml::node* n = table.get("registers")) setup.registers = reader.registers(*n);
    if (const toml::node* n = table.get("flags")) setup.flags = reader.flags(*n);
    if (const toml::node* n = table.get("memory")) setup.memory = reader.memory(*n);
    if (const toml::node* n = table.get("inputs"))
        for (const toml::node& element : reader.array(*n, "inputs")) {
            const toml::table& input = reader.table(element, "each input");
            reader.onlyKeys(input, {"port", "values"});
            setup.inputs.push_back({reader.byte(reader.need(input, "port", element), "port"),
                                    reader.bytes(reader.need(input, "values", element), "values")});
        }
    if (const toml::node* n = table.get("interrupts"))
        for (const toml::node& element : reader.array(*n, "interrupts")) {
            const toml::table& interrupt = reader.table(element, "each interrupt");
            reader.onlyKeys(interrupt, {"line", "at"});
            const toml::node& lineNode = reader.need(interrupt, "line", element);
            const std::string name = reader.text(lineNode, "line");
            const auto facts = std::find_if(INTERRUPT_LINES.begin(), INTERRUPT_LINES.end(),
                                            [&](const InterruptLineFacts& f) { return f.option == name; });
            if (facts == INTERRUPT_LINES.end())
                reader.fail(lineNode, "line must be \"trap\", \"7.5\", \"6.5\" or \"5.5\", not \"" + excerpt(name) + "\"");
            setup.interrupts.push_back(
                {facts->line, reader.number(reader.need(interrupt, "at", element), "at", UINT64_MAX >> 1)});
        }
    if (const toml::node* n = table.get("sid")) setup.sid = reader.flag(*n, "sid");
    return setup;
}

ExpectedEnd readEnd(const Reader& reader, const toml::node& node) {
    std::string text = reader.text(node, "end");
    if (text == "halt") return {ExpectedEnd::Kind::HALT, 0};
    if (text == "any") return {ExpectedEnd::Kind::ANY, 1};
    if (text.size() == 5 && text.starts_with("rst ") && text[4] >= '0' && text[4] <= '7')
        return {ExpectedEnd::Kind::RESTART, static_cast<std::uint8_t>(text[4] - '0')};
    reader.fail(node, "end must be \"halt\", \"rst N\" (N from 0 to 7) or \"any\", not \"" + excerpt(text) + "\"");
}

std::vector<ExpectedOutput> readOutputs(const Reader& reader, const toml::node& node) {
    std::vector<ExpectedOutput> outputs;
    for (const toml::node& element : reader.array(node, "outputs")) {
        const toml::table& output = reader.table(element, "each output");
        reader.onlyKeys(output, {"port", "value", "after", "before"});
        ExpectedOutput expected{reader.byte(reader.need(output, "port", element), "port"),
                                reader.byte(reader.need(output, "value", element), "value"),
                                {},
                                {}};
        if (const toml::node* n = output.get("after")) expected.after = reader.number(*n, "after", UINT64_MAX >> 1);
        if (const toml::node* n = output.get("before")) expected.before = reader.number(*n, "before", UINT64_MAX >> 1);
        outputs.push_back(expected);
    }
    return outputs;
}

std::vector<RandomMemory> readRandomMemory(const Reader& reader, const toml::node& node, bool withRange) {
    std::vector<RandomMemory> ranges;
    for (const toml::node& element : reader.array(node, "memory")) {
        const toml::table& range = reader.table(element, "each memory range");
        if (withRange)
            reader.onlyKeys(range, {"at", "count", "min", "max"});
        else
            reader.onlyKeys(range, {"at", "count"});
        RandomMemory random{reader.word(reader.need(range, "at", element), "at"), 1, 0, 0xFF};
        if (const toml::node* n = range.get("count")) random.count = static_cast<std::uint16_t>(reader.number(*n, "count", 0x1000));
        if (const toml::node* n = range.get("min")) random.min = reader.byte(*n, "min");
        if (const toml::node* n = range.get("max")) random.max = reader.byte(*n, "max");
        if (random.min > random.max) reader.fail(element, "min is above max");
        if (random.address + random.count > 0x10000) reader.fail(element, "the range runs past the end of memory");
        ranges.push_back(random);
    }
    return ranges;
}

std::vector<std::string> registerNames(const Reader& reader, const toml::node& node, const std::set<std::string>& known,
                                       const std::string& what) {
    std::vector<std::string> names;
    for (const toml::node& element : reader.array(node, what)) {
        const std::string name = reader.text(element, what);
        if (!known.contains(name)) reader.fail(element, "no " + what + " entry is named \"" + excerpt(name) + "\"");
        names.push_back(name);
    }
    return names;
}

ReferenceResults readFromReference(const Reader& reader, const toml::node& node) {
    const toml::table& table = reader.table(node, "from_reference");
    reader.onlyKeys(table, {"registers", "flags", "memory", "outputs"});
    std::set<std::string> allRegisters = BYTE_REGISTERS;
    allRegisters.insert(WORD_REGISTERS.begin(), WORD_REGISTERS.end());
    ReferenceResults results;
    if (const toml::node* n = table.get("registers")) results.registers = registerNames(reader, *n, allRegisters, "registers");
    if (const toml::node* n = table.get("flags")) results.flags = registerNames(reader, *n, FLAG_NAMES, "flags");
    if (const toml::node* n = table.get("memory")) results.memory = readRandomMemory(reader, *n, false);
    if (const toml::node* n = table.get("outputs")) results.outputs = reader.flag(*n, "outputs");
    return results;
}

CaseExpectation readExpectation(const Reader& reader, const toml::node& node, GradingCase& gradingCase) {
    const toml::table& table = reader.table(node, "expect");
    reader.onlyKeys(table, {"registers", "flags", "memory", "outputs", "end", "max_t_states", "max_steps", "from_reference"});
    CaseExpectation expect;
    if (const toml::node* n = table.get("registers")) expect.registers = reader.registers(*n);
    if (const toml::node* n = table.get("flags")) expect.flags = reader.flags(*n);
    if (const toml::node* n = table.get("memory")) expect.memory = reader.memory(*n);
    if (const toml::node* n = table.get("outputs")) expect.outputs = readOutputs(reader, *n);
    if (const toml::node* n = table.get("end")) expect.end = readEnd(reader, *n);
    if (const toml::node* n = table.get("max_t_states")) expect.maxTStates = reader.number(*n, "max_t_states", UINT64_MAX >> 1);
    if (const toml::node* n = table.get("max_steps")) expect.maxSteps = reader.number(*n, "max_steps", UINT64_MAX >> 1);
    if (const toml::node* n = table.get("from_reference")) gradingCase.fromReference = readFromReference(reader, *n);
    return expect;
}

void readRandom(const Reader& reader, const toml::node& node, GradingCase& gradingCase) {
    const toml::table& table = reader.table(node, "random");
    reader.onlyKeys(table, {"memory", "registers"});
    if (const toml::node* n = table.get("memory")) gradingCase.randomMemory = readRandomMemory(reader, *n, true);
    if (const toml::node* n = table.get("registers"))
        for (const auto& [key, value] : reader.table(*n, "registers")) {
            const std::string name(key.str());
            const bool byteRegister = BYTE_REGISTERS.contains(name);
            if (!byteRegister && !WORD_REGISTERS.contains(name))
                reader.fail(value, "no register is named \"" + excerpt(name) + "\"");
            const toml::array& range = reader.array(value, "register " + name + "'s range");
            if (range.size() != 2) reader.fail(value, "register " + name + "'s range is [min, max]");
            const std::uint16_t limit = byteRegister ? 0xFF : 0xFFFF;
            RandomRegister random{name, static_cast<std::uint16_t>(reader.number(range[0], "min", limit)),
                                  static_cast<std::uint16_t>(reader.number(range[1], "max", limit))};
            if (random.min > random.max) reader.fail(value, "min is above max");
            gradingCase.randomRegisters.push_back(random);
        }
}

GradingCase readCase(const Reader& reader, const toml::node& node, std::size_t index) {
    const toml::table& table = reader.table(node, "each case");
    reader.onlyKeys(table, {"name", "points", "hidden", "setup", "expect", "repeat", "seed", "random"});
    GradingCase gradingCase;
    gradingCase.line = node.source().begin.line;
    gradingCase.name = "case " + std::to_string(index + 1);
    if (const toml::node* n = table.get("name")) gradingCase.name = reader.text(*n, "name");
    if (const toml::node* n = table.get("points")) {
        const std::optional<double> points = n->value<double>();
        if (!points || *points < 0 || *points > 1e6) reader.fail(*n, "points must be a number from 0 to 1000000");
        gradingCase.points = *points;
    }
    if (const toml::node* n = table.get("hidden")) gradingCase.hidden = reader.flag(*n, "hidden");
    if (const toml::node* n = table.get("setup")) gradingCase.setup = readSetup(reader, *n);
    if (const toml::node* n = table.get("expect")) gradingCase.expect = readExpectation(reader, *n, gradingCase);
    if (const toml::node* n = table.get("repeat")) gradingCase.repeat = static_cast<unsigned>(reader.number(*n, "repeat", 10'000));
    if (gradingCase.repeat == 0) reader.fail(*table.get("repeat"), "repeat must be at least 1");
    if (const toml::node* n = table.get("seed")) gradingCase.seed = reader.number(*n, "seed", UINT64_MAX >> 1);
    if (const toml::node* n = table.get("random")) readRandom(reader, *n, gradingCase);
    return gradingCase;
}

void readSettings(const Reader& reader, const toml::table& root, Assignment& assignment) {
    if (const toml::node* n = root.get("title")) assignment.title = reader.text(*n, "title");
    if (const toml::node* n = root.get("task")) assignment.task = reader.text(*n, "task");
    if (const toml::node* n = root.get("syntax")) {
        const std::string syntax = reader.text(*n, "syntax");
        if (syntax != "standard" && syntax != "extended") reader.fail(*n, "syntax must be \"standard\" or \"extended\"");
        assignment.syntax = syntax == "extended" ? Syntax::EXTENDED : Syntax::STANDARD;
    }
    if (const toml::node* n = root.get("radix")) {
        const auto radix = reader.number(*n, "radix", 16);
        if (radix != 10 && radix != 16) reader.fail(*n, "radix must be 10 or 16");
        assignment.radix = radix == 16 ? NumberRadix::HEXADECIMAL : NumberRadix::DECIMAL;
    }
    if (const toml::node* n = root.get("cpu")) {
        const std::string cpu = reader.text(*n, "cpu");
        if (cpu == "kestrin")
            assignment.rules = CpuRules::KESTRIN;
        else if (cpu == "intel")
            assignment.rules = CpuRules::INTEL_8085;
        else if (cpu == "intel8080")
            assignment.rules = CpuRules::INTEL_8080;
        else
            reader.fail(*n, "cpu must be \"kestrin\", \"intel\" or \"intel8080\", not \"" + excerpt(cpu) + "\"");
    }
    if (const toml::node* n = root.get("load_address")) assignment.loadAddress = reader.word(*n, "load_address");
    if (const toml::node* n = root.get("max_steps")) assignment.maxSteps = reader.number(*n, "max_steps", 1'000'000'000);
    if (const toml::node* n = root.get("max_t_states"))
        assignment.maxTStates = reader.number(*n, "max_t_states", 100'000'000'000);
    if (const toml::node* n = root.get("time_limit")) assignment.timeLimitSeconds = reader.seconds(*n, "time_limit");
    if (const toml::node* n = root.get("entry")) assignment.entry = reader.text(*n, "entry");
    if (const toml::node* n = root.get("reference")) assignment.reference = reader.text(*n, "reference");
    if (const toml::node* n = root.get("constraints")) {
        const toml::table& table = reader.table(*n, "constraints");
        reader.onlyKeys(table, {"max_bytes", "must_use", "must_not_use"});
        if (const toml::node* m = table.get("max_bytes")) assignment.constraints.maxBytes = reader.number(*m, "max_bytes", 0x10000);
        if (const toml::node* m = table.get("must_use")) assignment.constraints.mustUse = mnemonics(reader, *m, "must_use");
        if (const toml::node* m = table.get("must_not_use"))
            assignment.constraints.mustNotUse = mnemonics(reader, *m, "must_not_use");
    }
}

std::string readText(const std::filesystem::path& path, std::string& why) {
    std::error_code failed;
    const std::uintmax_t size = std::filesystem::file_size(path, failed);
    if (failed) {
        why = failed.message();
        return "";
    }
    if (size > MAX_FILE_BYTES) {
        why = "larger than 1 MB";
        return "";
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) why = "cannot be read";
    return text.str();
}

} // namespace

double Assignment::maxPoints() const {
    double total = 0;
    for (const GradingCase& gradingCase : cases)
        total += gradingCase.points;
    return total;
}

Assignment parseAssignment(const std::string& text, const std::string& fileName, const std::string& folder) {
    const Reader reader(fileName);
    toml::table root;
    try {
        root = toml::parse(text, fileName);
    } catch (const toml::parse_error& error) {
        throw AssignmentError(fileName, error.source().begin.line, error.source().begin.column,
                              std::string(error.description()));
    }
    reader.onlyKeys(root, {"title", "task", "syntax", "radix", "cpu", "load_address", "max_steps", "max_t_states",
                           "time_limit", "entry", "reference", "constraints", "case"});
    Assignment assignment;
    assignment.file = fileName;
    readSettings(reader, root, assignment);
    const toml::node* cases = root.get("case");
    if (!cases) throw AssignmentError(fileName, 1, 1, "the assignment has no [[case]]");
    const toml::array& list = reader.array(*cases, "case");
    for (std::size_t i = 0; i < list.size(); ++i)
        assignment.cases.push_back(readCase(reader, list[i], i));
    const bool needsReference = std::any_of(assignment.cases.begin(), assignment.cases.end(),
                                            [](const GradingCase& c) { return c.fromReference.has_value(); });
    if (needsReference && assignment.reference.empty())
        throw AssignmentError(fileName, 1, 1, "a case takes its expectation from_reference, but no reference is named");
    if (!assignment.reference.empty()) {
        std::string why;
        assignment.referenceSource = readText(utf8Path(folder) / utf8Path(assignment.reference), why);
        if (!why.empty())
            reader.fail(*root.get("reference"), "the reference " + excerpt(assignment.reference) + ": " + why);
    }
    return assignment;
}

Assignment readAssignmentFile(const std::string& path) {
    std::string why;
    const std::string text = readText(utf8Path(path), why);
    if (!why.empty()) throw AssignmentError(path, 0, 0, why);
    return parseAssignment(text, path, utf8Name(utf8Path(path).parent_path()));
}
