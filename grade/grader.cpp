#include "grade/grader.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

#include "asm/instruction_table.h"
#include "asm/source_file.h"
#include "grade/assignment_file.h"
#include "grade/case_run.h"

namespace {

std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

int digitsOf(const std::string& registerName) {
    return registerName.size() == 1 ? 2 : 4;
}

// The mnemonic a source line starts with (after a label), upper-cased, or "" for a line that holds
// no instruction (a directive, data, a comment).
std::string mnemonicOf(const std::string& source) {
    std::string text = source.substr(0, source.find(';'));
    if (const std::size_t colon = text.find(':'); colon != std::string::npos) text = text.substr(colon + 1);
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    const std::size_t end = text.find_first_of(" \t", begin);
    std::string word = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
    return findInstruction(word) ? word : "";
}

// The first constraint the program breaks, or "".
std::string brokenConstraint(const CodeConstraints& constraints, const Assembly& program) {
    if (constraints.maxBytes && program.size() > *constraints.maxBytes)
        return "the program has " + std::to_string(program.size()) + " bytes; at most " +
               std::to_string(*constraints.maxBytes) + " are allowed";
    std::set<std::string> used;
    for (const AssembledLine& line : program.lines)
        if (!line.bytes.empty()) used.insert(mnemonicOf(line.source));
    for (const std::string& mnemonic : constraints.mustUse)
        if (!used.contains(mnemonic)) return "the program must use " + mnemonic;
    for (const std::string& mnemonic : constraints.mustNotUse)
        if (used.contains(mnemonic)) return "the program must not use " + mnemonic;
    return "";
}

Assembly assembleSource(const Assignment& assignment, const std::string& source) {
    NumberedLines lines = nonBlankLines(source);
    return assemble(lines.lines, {assignment.loadAddress, assignment.syntax, assignment.radix,
                                  std::move(lines.numbers), lines.total});
}

std::string endText(const CaseRun& run) {
    switch (run.end) {
    case CaseRun::End::HALTED: return "HLT";
    case CaseRun::End::RESTART: return "RST " + std::to_string(run.restart);
    case CaseRun::End::STEP_LIMIT: return "still running after " + std::to_string(run.steps) + " steps";
    case CaseRun::End::T_STATE_LIMIT:
        return "still running after " + std::to_string(run.machine->tStates()) + " T-states";
    case CaseRun::End::TIME_LIMIT: return "still running after " + std::to_string(run.seconds) + " s";
    }
    return "";
}

bool endMatches(const ExpectedEnd& expected, const CaseRun& run) {
    switch (expected.kind) {
    case ExpectedEnd::Kind::HALT: return run.end == CaseRun::End::HALTED;
    case ExpectedEnd::Kind::RESTART:
        return run.end == CaseRun::End::RESTART && run.restart == expected.restart;
    case ExpectedEnd::Kind::ANY: return run.end == CaseRun::End::HALTED || run.end == CaseRun::End::RESTART;
    }
    return false;
}

std::string expectedEndText(const ExpectedEnd& expected) {
    switch (expected.kind) {
    case ExpectedEnd::Kind::HALT: return "HLT";
    case ExpectedEnd::Kind::RESTART: return "RST " + std::to_string(expected.restart);
    case ExpectedEnd::Kind::ANY: return "HLT or RST 1";
    }
    return "";
}

std::string outputText(const PortWrite& write) {
    return "port " + hex(write.port, 2) + "H = " + hex(write.value, 2) + "H at T-state " +
           std::to_string(write.tState);
}

void compareOutputs(const std::vector<ExpectedOutput>& expected, const std::vector<PortWrite>& got,
                    std::vector<Difference>& differences) {
    for (std::size_t i = 0; i < std::max(expected.size(), got.size()); ++i) {
        const std::string what = "OUT #" + std::to_string(i + 1);
        if (i >= expected.size()) {
            differences.push_back({what, "(none)", outputText(got[i])});
            continue;
        }
        const ExpectedOutput& want = expected[i];
        std::string wanted = "port " + hex(want.port, 2) + "H = " + hex(want.value, 2) + "H";
        if (want.after) wanted += " after T-state " + std::to_string(*want.after);
        if (want.before)
            wanted +=
                (want.after ? " and" : "") + std::string(" before T-state ") + std::to_string(*want.before);
        if (i >= got.size()) {
            differences.push_back({what, wanted, "(none)"});
            continue;
        }
        const PortWrite& write = got[i];
        const bool inWindow =
            (!want.after || write.tState > *want.after) && (!want.before || write.tState < *want.before);
        if (write.port != want.port || write.value != want.value || !inWindow)
            differences.push_back({what, wanted, outputText(write)});
    }
}

std::vector<Difference> differencesOf(const CaseExpectation& expect, const CaseRun& run) {
    std::vector<Difference> differences;
    const kestrin& machine = *run.machine;
    for (const auto& [name, value] : expect.registers) {
        const std::uint16_t got = registerNamed(machine, name);
        if (got != value)
            differences.push_back({"register " + name, hex(value, digitsOf(name)), hex(got, digitsOf(name))});
    }
    for (const auto& [name, on] : expect.flags)
        if (flagNamed(machine, name) != on)
            differences.push_back({"flag " + name, on ? "1" : "0", flagNamed(machine, name) ? "1" : "0"});
    for (const MemoryBytes& block : expect.memory)
        for (std::size_t i = 0; i < block.bytes.size(); ++i) {
            const auto address = static_cast<std::uint16_t>(block.address + i);
            const std::uint8_t got = machine.memory()[address];
            if (got != block.bytes[i])
                differences.push_back(
                    {"memory " + hex(address, 4) + "H", hex(block.bytes[i], 2), hex(got, 2)});
        }
    if (expect.outputs) compareOutputs(*expect.outputs, run.outputs, differences);
    return differences;
}

void judge(const CaseExpectation& expect, const CaseRun& run, CaseResult& result) {
    result.tStates = run.machine->tStates();
    result.steps = run.steps;
    result.seconds = run.seconds;
    static constexpr std::pair<CaseRun::End, Verdict> LIMITS[] = {
        {CaseRun::End::STEP_LIMIT, Verdict::STEP_LIMIT},
        {CaseRun::End::T_STATE_LIMIT, Verdict::T_STATE_LIMIT},
        {CaseRun::End::TIME_LIMIT, Verdict::TIME_LIMIT}};
    for (const auto& [end, verdict] : LIMITS)
        if (run.end == end) {
            result.verdict = verdict;
            result.reason = "the program was " + endText(run) + " (an endless loop?)";
            return;
        }
    if (!endMatches(expect.end, run)) {
        result.verdict = Verdict::WRONG_END;
        result.reason = "the program ended at " + endText(run) + ", not at " + expectedEndText(expect.end);
        result.differences.push_back({"end", expectedEndText(expect.end), endText(run)});
        return;
    }
    result.differences = differencesOf(expect, run);
    if (!result.differences.empty()) {
        const Difference& first = result.differences.front();
        result.verdict = Verdict::WRONG_VALUES;
        result.reason = first.what + " is " + first.got + ", expected " + first.expected;
        if (result.differences.size() > 1)
            result.reason += " (and " + std::to_string(result.differences.size() - 1) + " more)";
        return;
    }
    if (expect.maxTStates && result.tStates > *expect.maxTStates) {
        result.verdict = Verdict::TOO_SLOW;
        result.reason = "correct, but " + std::to_string(result.tStates) + " T-states; at most " +
                        std::to_string(*expect.maxTStates) + " are allowed";
    } else if (expect.maxSteps && result.steps > *expect.maxSteps) {
        result.verdict = Verdict::TOO_SLOW;
        result.reason = "correct, but " + std::to_string(result.steps) + " instructions; at most " +
                        std::to_string(*expect.maxSteps) + " are allowed";
    } else {
        result.reason = "passed";
    }
}

RunLimits limitsOf(const Assignment& assignment) {
    return {assignment.maxSteps, assignment.maxTStates, assignment.timeLimitSeconds};
}

} // namespace

bool GradeOptions::takes(const PreparedCase& one) const {
    if (visibleOnly && one.hidden) return false;
    return onlyCase.empty() || one.name == onlyCase || one.name.starts_with(onlyCase + " #");
}

const char* verdictName(Verdict verdict) {
    static constexpr const char* NAMES[] = {
        "passed",    "no program", "assembly error", "constraint broken", "wrong values",
        "wrong end", "step limit", "T-state limit",  "time limit",        "too slow"};
    static_assert(std::size(NAMES) == static_cast<std::size_t>(Verdict::TOO_SLOW) + 1,
                  "a name for every verdict");
    return NAMES[static_cast<std::size_t>(verdict)];
}

bool SubmissionResult::passed() const {
    return std::all_of(cases.begin(), cases.end(), [](const CaseResult& c) { return c.passed(); });
}

namespace {

std::uint16_t drawn(std::mt19937_64& random, unsigned min, unsigned max) {
    return static_cast<std::uint16_t>(min + random() % (max - min + 1));
}

// The case's setup with this repetition's drawn inputs on top. The generator is the standard's
// mt19937_64, whose sequence is the same on every platform, seeded per repetition.
CaseSetup drawInputs(const GradingCase& gradingCase, unsigned repetition) {
    CaseSetup setup = gradingCase.setup;
    std::mt19937_64 random(gradingCase.seed + repetition);
    for (const RandomRegister& range : gradingCase.randomRegisters)
        setup.registers[range.name] = drawn(random, range.min, range.max);
    for (const RandomInput& range : gradingCase.randomInputs) {
        PortInputs input{range.port, {}};
        for (unsigned i = 0; i < range.count; ++i)
            input.values.push_back(static_cast<std::uint8_t>(drawn(random, range.min, range.max)));
        std::erase_if(setup.inputs, [&](const PortInputs& fixed) { return fixed.port == range.port; });
        setup.inputs.push_back(std::move(input));
    }
    for (const RandomMemory& range : gradingCase.randomMemory) {
        MemoryBytes block{range.address, {}};
        for (unsigned i = 0; i < range.count; ++i)
            block.bytes.push_back(static_cast<std::uint8_t>(drawn(random, range.min, range.max)));
        setup.memory.push_back(std::move(block));
    }
    return setup;
}

// What the reference left that the case compares.
void expectFromReference(const ReferenceResults& wanted, const CaseRun& run, CaseExpectation& expect) {
    for (const std::string& name : wanted.registers)
        expect.registers[name] = registerNamed(*run.machine, name);
    for (const std::string& name : wanted.flags)
        expect.flags[name] = flagNamed(*run.machine, name);
    for (const RandomMemory& range : wanted.memory) {
        MemoryBytes block{range.address, {}};
        for (unsigned i = 0; i < range.count; ++i)
            block.bytes.push_back(run.machine->memory()[static_cast<std::uint16_t>(range.address + i)]);
        expect.memory.push_back(std::move(block));
    }
    if (wanted.outputs) {
        expect.outputs.emplace();
        for (const PortWrite& write : run.outputs)
            expect.outputs->push_back({write.port, write.value, {}, {}});
    }
}

} // namespace

// A case the instructor's own solution fails is a mistake in the assignment, found before any
// student is graded on it.
void Grader::checkReference(const CaseRun& run, const PreparedCase& one, std::size_t line) const {
    CaseResult result;
    judge(one.expect, run, result);
    if (!result.passed())
        throw AssignmentError(task.file, line, 1,
                              "the reference solution fails case \"" + one.name + "\": " + result.reason);
}

Grader::Grader(Assignment assignment) : task(std::move(assignment)) {
    Assembly reference;
    if (!task.referenceSource.empty()) {
        reference = assembleSource(task, task.referenceSource);
        if (!reference.ok())
            throw AssignmentError(task.file, 0, 0,
                                  "the reference solution " + task.reference + " does not assemble: line " +
                                      std::to_string(reference.error->lineNumber) + ": " +
                                      reference.error->message);
    }
    for (const GradingCase& gradingCase : task.cases)
        for (unsigned repetition = 0; repetition < gradingCase.repeat; ++repetition) {
            PreparedCase one{gradingCase.name, gradingCase.hidden, gradingCase.points / gradingCase.repeat,
                             drawInputs(gradingCase, repetition), gradingCase.expect};
            if (gradingCase.repeat > 1) one.name += " #" + std::to_string(repetition + 1);
            if (!task.referenceSource.empty()) {
                // One run of the reference gives a generated case its expectation and checks it.
                const CaseRun run = runCase(reference.bytes, reference.startAddress, task.rules, one.setup,
                                            one.expect.end, limitsOf(task));
                if (gradingCase.fromReference) {
                    if (!endMatches(one.expect.end, run))
                        throw AssignmentError(task.file, gradingCase.line, 1,
                                              "on case \"" + one.name +
                                                  "\" the reference solution ended at " + endText(run) +
                                                  ", not at " + expectedEndText(one.expect.end));
                    expectFromReference(*gradingCase.fromReference, run, one.expect);
                }
                checkReference(run, one, gradingCase.line);
            }
            prepared.push_back(std::move(one));
        }
}

SubmissionResult Grader::emptyResult(const std::string& submission, const GradeOptions& options) const {
    SubmissionResult result{submission, {}, 0, 0};
    for (const PreparedCase& one : prepared) {
        if (!options.takes(one)) continue;
        result.cases.push_back({one.name, one.hidden, 0, one.points, Verdict::PASSED, "", {}, 0, 0, 0});
        result.maxScore += one.points;
    }
    return result;
}

SubmissionResult Grader::allFailed(const std::string& submission, Verdict verdict, const std::string& why,
                                   const GradeOptions& options) const {
    SubmissionResult result = emptyResult(submission, options);
    for (CaseResult& one : result.cases) {
        one.verdict = verdict;
        one.reason = why;
    }
    return result;
}

SubmissionResult Grader::ungradable(const std::string& submission, const std::string& why,
                                    const GradeOptions& options) const {
    return allFailed(submission, Verdict::NO_PROGRAM, why, options);
}

SubmissionResult Grader::grade(const std::string& submission, const std::string& source,
                               const GradeOptions& options) const {
    const Assembly program = assembleSource(task, source);
    if (!program.ok()) {
        const AssemblyError& error = *program.error;
        const std::string where =
            error.lineNumber == 0 ? "" : "line " + std::to_string(error.lineNumber) + ": ";
        return allFailed(submission, Verdict::ASSEMBLY_ERROR, where + error.message, options);
    }
    if (const std::string broken = brokenConstraint(task.constraints, program); !broken.empty())
        return allFailed(submission, Verdict::CONSTRAINT, broken, options);
    SubmissionResult result = emptyResult(submission, options);
    std::size_t index = 0;
    for (const PreparedCase& one : prepared) {
        if (!options.takes(one)) continue;
        CaseResult& caseResult = result.cases[index++];
        const CaseRun run = runCase(program.bytes, program.startAddress, task.rules, one.setup,
                                    one.expect.end, limitsOf(task));
        judge(one.expect, run, caseResult);
        if (caseResult.passed()) caseResult.points = one.points;
        result.score += caseResult.points;
    }
    return result;
}
