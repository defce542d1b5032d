#include "grade/assignment_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "asm/instruction_table.h"
#include "asm/source_file.h"
#include "grade/toml_reader.h"
#include "io/file_writer.h"
#include "log/excerpt.h"

namespace {

std::vector<std::string> mnemonics(const TomlReader& reader, const toml::node& node,
                                   const std::string& what) {
    std::vector<std::string> names;
    for (const toml::node& element : reader.array(node, what)) {
        std::string name = reader.text(element, what + "'s mnemonics");
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        if (!findInstruction(name)) reader.fail(element, "\"" + excerpt(name) + "\" is no 8085 mnemonic");
        names.push_back(name);
    }
    return names;
}

CaseSetup readSetup(const TomlReader& reader, const toml::node& node) {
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
                reader.fail(lineNode, "line must be \"trap\", \"7.5\", \"6.5\" or \"5.5\", not \"" +
                                          excerpt(name) + "\"");
            setup.interrupts.push_back(
                {facts->line, reader.number(reader.need(interrupt, "at", element), "at", UINT64_MAX >> 1)});
        }
    if (const toml::node* n = table.get("sid")) setup.sid = reader.flag(*n, "sid");
    return setup;
}

ExpectedEnd readEnd(const TomlReader& reader, const toml::node& node) {
    std::string text = reader.text(node, "end");
    if (text == "halt") return {ExpectedEnd::Kind::HALT, 0};
    if (text == "any") return {ExpectedEnd::Kind::ANY, 1};
    if (text.size() == 5 && text.starts_with("rst ") && text[4] >= '0' && text[4] <= '7')
        return {ExpectedEnd::Kind::RESTART, static_cast<std::uint8_t>(text[4] - '0')};
    reader.fail(node,
                "end must be \"halt\", \"rst N\" (N from 0 to 7) or \"any\", not \"" + excerpt(text) + "\"");
}

std::vector<ExpectedOutput> readOutputs(const TomlReader& reader, const toml::node& node) {
    std::vector<ExpectedOutput> outputs;
    for (const toml::node& element : reader.array(node, "outputs")) {
        const toml::table& output = reader.table(element, "each output");
        reader.onlyKeys(output, {"port", "value", "after", "before"});
        ExpectedOutput expected{reader.byte(reader.need(output, "port", element), "port"),
                                reader.byte(reader.need(output, "value", element), "value"),
                                {},
                                {}};
        if (const toml::node* n = output.get("after"))
            expected.after = reader.number(*n, "after", UINT64_MAX >> 1);
        if (const toml::node* n = output.get("before"))
            expected.before = reader.number(*n, "before", UINT64_MAX >> 1);
        outputs.push_back(expected);
    }
    return outputs;
}

std::vector<RandomMemory> readRandomMemory(const TomlReader& reader, const toml::node& node, bool withRange) {
    std::vector<RandomMemory> ranges;
    for (const toml::node& element : reader.array(node, "memory")) {
        const toml::table& range = reader.table(element, "each memory range");
        if (withRange)
            reader.onlyKeys(range, {"at", "count", "min", "max"});
        else
            reader.onlyKeys(range, {"at", "count"});
        RandomMemory random{reader.word(reader.need(range, "at", element), "at"), 1, 0, 0xFF};
        if (const toml::node* n = range.get("count"))
            random.count = static_cast<std::uint16_t>(reader.number(*n, "count", 0x1000));
        if (const toml::node* n = range.get("min")) random.min = reader.byte(*n, "min");
        if (const toml::node* n = range.get("max")) random.max = reader.byte(*n, "max");
        if (random.min > random.max) reader.fail(element, "min is above max");
        if (random.address + random.count > 0x10000)
            reader.fail(element, "the range runs past the end of memory");
        ranges.push_back(random);
    }
    return ranges;
}

std::vector<std::string> registerNames(const TomlReader& reader, const toml::node& node,
                                       const std::set<std::string>& known, const std::string& what) {
    std::vector<std::string> names;
    for (const toml::node& element : reader.array(node, what)) {
        const std::string name = reader.text(element, what);
        if (!known.contains(name))
            reader.fail(element, "no " + what + " entry is named \"" + excerpt(name) + "\"");
        names.push_back(name);
    }
    return names;
}

ReferenceResults readFromReference(const TomlReader& reader, const toml::node& node) {
    const toml::table& table = reader.table(node, "from_reference");
    reader.onlyKeys(table, {"registers", "flags", "memory", "outputs"});
    std::set<std::string> allRegisters = BYTE_REGISTERS;
    allRegisters.insert(WORD_REGISTERS.begin(), WORD_REGISTERS.end());
    ReferenceResults results;
    if (const toml::node* n = table.get("registers"))
        results.registers = registerNames(reader, *n, allRegisters, "registers");
    if (const toml::node* n = table.get("flags"))
        results.flags = registerNames(reader, *n, FLAG_NAMES, "flags");
    if (const toml::node* n = table.get("memory")) results.memory = readRandomMemory(reader, *n, false);
    if (const toml::node* n = table.get("outputs")) results.outputs = reader.flag(*n, "outputs");
    return results;
}

CaseExpectation readExpectation(const TomlReader& reader, const toml::node& node, GradingCase& gradingCase) {
    const toml::table& table = reader.table(node, "expect");
    reader.onlyKeys(table, {"registers", "flags", "memory", "outputs", "end", "max_t_states", "max_steps",
                            "from_reference"});
    CaseExpectation expect;
    if (const toml::node* n = table.get("registers")) expect.registers = reader.registers(*n);
    if (const toml::node* n = table.get("flags")) expect.flags = reader.flags(*n);
    if (const toml::node* n = table.get("memory")) expect.memory = reader.memory(*n);
    if (const toml::node* n = table.get("outputs")) expect.outputs = readOutputs(reader, *n);
    if (const toml::node* n = table.get("end")) expect.end = readEnd(reader, *n);
    if (const toml::node* n = table.get("max_t_states"))
        expect.maxTStates = reader.number(*n, "max_t_states", UINT64_MAX >> 1);
    if (const toml::node* n = table.get("max_steps"))
        expect.maxSteps = reader.number(*n, "max_steps", UINT64_MAX >> 1);
    if (const toml::node* n = table.get("from_reference"))
        gradingCase.fromReference = readFromReference(reader, *n);
    return expect;
}

void readRandom(const TomlReader& reader, const toml::node& node, GradingCase& gradingCase) {
    const toml::table& table = reader.table(node, "random");
    reader.onlyKeys(table, {"memory", "registers", "inputs"});
    if (const toml::node* n = table.get("inputs"))
        for (const toml::node& element : reader.array(*n, "inputs")) {
            const toml::table& input = reader.table(element, "each input");
            reader.onlyKeys(input, {"port", "count", "min", "max"});
            RandomInput random{reader.byte(reader.need(input, "port", element), "port"), 1, 0, 0xFF};
            if (const toml::node* m = input.get("count"))
                random.count = static_cast<std::uint16_t>(reader.number(*m, "count", 0x1000));
            if (const toml::node* m = input.get("min")) random.min = reader.byte(*m, "min");
            if (const toml::node* m = input.get("max")) random.max = reader.byte(*m, "max");
            if (random.min > random.max || random.count == 0)
                reader.fail(element, "min is above max, or count is 0");
            gradingCase.randomInputs.push_back(random);
        }
    if (const toml::node* n = table.get("memory"))
        gradingCase.randomMemory = readRandomMemory(reader, *n, true);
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

GradingCase readCase(const TomlReader& reader, const toml::node& node, std::size_t index) {
    const toml::table& table = reader.table(node, "each case");
    reader.onlyKeys(table, {"name", "points", "hidden", "setup", "expect", "repeat", "seed", "random"});
    GradingCase gradingCase;
    gradingCase.line = node.source().begin.line;
    gradingCase.name = "case " + std::to_string(index + 1);
    if (const toml::node* n = table.get("name")) gradingCase.name = reader.text(*n, "name");
    if (const toml::node* n = table.get("points")) {
        const std::optional<double> points = n->value<double>();
        if (!points || *points < 0 || *points > 1e6)
            reader.fail(*n, "points must be a number from 0 to 1000000");
        gradingCase.points = *points;
    }
    if (const toml::node* n = table.get("hidden")) gradingCase.hidden = reader.flag(*n, "hidden");
    if (const toml::node* n = table.get("setup")) gradingCase.setup = readSetup(reader, *n);
    if (const toml::node* n = table.get("expect"))
        gradingCase.expect = readExpectation(reader, *n, gradingCase);
    if (const toml::node* n = table.get("repeat"))
        gradingCase.repeat = static_cast<unsigned>(reader.number(*n, "repeat", 10'000));
    if (gradingCase.repeat == 0) reader.fail(*table.get("repeat"), "repeat must be at least 1");
    if (const toml::node* n = table.get("seed"))
        gradingCase.seed = reader.number(*n, "seed", UINT64_MAX >> 1);
    if (const toml::node* n = table.get("random")) readRandom(reader, *n, gradingCase);
    return gradingCase;
}

// warnings = "off" (the default), "report" (every one), or a list of their names.
std::vector<Lesson> readWarnings(const TomlReader& reader, const toml::node& node) {
    std::string names;
    for (const LessonPage& page : TEACH_LESSONS)
        names += (names.empty() ? "" : ", ") + std::string(page.name);
    const std::string expected =
        "warnings must be \"off\", \"report\" or a list of warning names (" + names + ")";
    std::vector<Lesson> lessons;
    if (node.is_string()) {
        const std::string choice = reader.text(node, "warnings");
        if (choice == "report")
            for (const LessonPage& page : TEACH_LESSONS)
                lessons.push_back(page.lesson);
        else if (choice != "off")
            reader.fail(node, expected + ", not \"" + excerpt(choice) + "\"");
        return lessons;
    }
    if (!node.is_array()) reader.fail(node, expected);
    for (const toml::node& element : reader.array(node, "warnings")) {
        const std::optional<Lesson> lesson = lessonNamed(element.is_string() ? reader.text(element, "") : "");
        if (!lesson) reader.fail(element, expected);
        if (std::find(lessons.begin(), lessons.end(), *lesson) == lessons.end()) lessons.push_back(*lesson);
    }
    return lessons;
}

void readSettings(const TomlReader& reader, const toml::table& root, Assignment& assignment) {
    if (const toml::node* n = root.get("title")) assignment.title = reader.text(*n, "title");
    if (const toml::node* n = root.get("task")) assignment.task = reader.text(*n, "task");
    if (const toml::node* n = root.get("syntax")) {
        const std::string syntax = reader.text(*n, "syntax");
        if (syntax != "standard" && syntax != "extended")
            reader.fail(*n, "syntax must be \"standard\" or \"extended\"");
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
            reader.fail(*n,
                        "cpu must be \"kestrin\", \"intel\" or \"intel8080\", not \"" + excerpt(cpu) + "\"");
    }
    if (const toml::node* n = root.get("load_address"))
        assignment.loadAddress = reader.word(*n, "load_address");
    if (const toml::node* n = root.get("max_steps"))
        assignment.maxSteps = reader.number(*n, "max_steps", 1'000'000'000);
    if (const toml::node* n = root.get("max_t_states"))
        assignment.maxTStates = reader.number(*n, "max_t_states", 100'000'000'000);
    if (const toml::node* n = root.get("time_limit"))
        assignment.timeLimitSeconds = reader.seconds(*n, "time_limit");
    if (const toml::node* n = root.get("entry")) assignment.entry = reader.text(*n, "entry");
    if (const toml::node* n = root.get("reference")) assignment.reference = reader.text(*n, "reference");
    if (const toml::node* n = root.get("warnings")) assignment.reportedWarnings = readWarnings(reader, *n);
    if (const toml::node* n = root.get("constraints")) {
        const toml::table& table = reader.table(*n, "constraints");
        reader.onlyKeys(table, {"max_bytes", "must_use", "must_not_use"});
        if (const toml::node* m = table.get("max_bytes"))
            assignment.constraints.maxBytes = reader.number(*m, "max_bytes", 0x10000);
        if (const toml::node* m = table.get("must_use"))
            assignment.constraints.mustUse = mnemonics(reader, *m, "must_use");
        if (const toml::node* m = table.get("must_not_use"))
            assignment.constraints.mustNotUse = mnemonics(reader, *m, "must_not_use");
    }
}

} // namespace

double Assignment::maxPoints() const {
    double total = 0;
    for (const GradingCase& gradingCase : cases)
        total += gradingCase.points;
    return total;
}

Assignment parseAssignment(const std::string& text, const std::string& fileName, const std::string& folder,
                           AssignmentReader forWhom) {
    const TomlReader reader(fileName);
    toml::table root;
    try {
        root = toml::parse(text, fileName);
    } catch (const toml::parse_error& error) {
        throw AssignmentError(fileName, error.source().begin.line, error.source().begin.column,
                              std::string(error.description()));
    }
    reader.onlyKeys(root,
                    {"title", "task", "syntax", "radix", "cpu", "load_address", "max_steps", "max_t_states",
                     "time_limit", "entry", "reference", "constraints", "warnings", "case"});
    Assignment assignment;
    assignment.file = fileName;
    readSettings(reader, root, assignment);
    const toml::node* cases = root.get("case");
    if (!cases) throw AssignmentError(fileName, 0, 0, "the assignment has no [[case]]");
    const toml::array& list = reader.array(*cases, "case");
    bool needsReference = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        GradingCase gradingCase = readCase(reader, list[i], i);
        needsReference = needsReference || gradingCase.fromReference.has_value();
        if (forWhom == AssignmentReader::STUDENT && gradingCase.hidden)
            ++assignment.hiddenCases;
        else if (forWhom == AssignmentReader::STUDENT && gradingCase.fromReference)
            ++assignment.referenceCases;
        else
            assignment.cases.push_back(std::move(gradingCase));
    }
    if (needsReference && assignment.reference.empty())
        throw AssignmentError(fileName, 0, 0,
                              "a case takes its expectation from_reference, but no reference is named");
    if (forWhom == AssignmentReader::STUDENT) return assignment;
    if (!assignment.reference.empty()) {
        std::string why;
        assignment.referenceSource =
            readGradingFile(utf8Name(utf8Path(folder) / utf8Path(assignment.reference)), why);
        if (!why.empty())
            reader.fail(*root.get("reference"),
                        "the reference " + excerpt(assignment.reference) + ": " + why);
    }
    return assignment;
}

std::string readGradingFile(const std::string& path, std::string& problem) {
    constexpr std::size_t MAX_BYTES = 1 << 20;
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    try {
        std::string text = readFileBytes(path, MAX_BYTES);
        if (text.starts_with(BYTE_ORDER_MARK)) text.erase(0, BYTE_ORDER_MARK.size());
        return text;
    } catch (const SourceFileError& error) {
        problem = error.cause() == std::strerror(EFBIG) ? "larger than 1 MB" : error.cause();
        return "";
    }
}

Assignment readAssignmentFile(const std::string& path, AssignmentReader reader) {
    std::string why;
    const std::string text = readGradingFile(path, why);
    if (!why.empty()) throw AssignmentError(path, 0, 0, why);
    return parseAssignment(text, path, utf8Name(utf8Path(path).parent_path()), reader);
}
