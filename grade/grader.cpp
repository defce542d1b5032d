#include "grade/grader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "asm/instruction_table.h"
#include "asm/source_file.h"
#include "debug/watch_inspector.h"
#include "grade/assignment_file.h"
#include "grade/case_run.h"
#include "grade/judge.h"
#include "sim/flags.h"

namespace {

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

Assembly assembleLines(const Assignment& assignment, const NumberedLines& lines) {
    return assemble(lines.lines, {assignment.loadAddress, assignment.syntax, assignment.radix, lines.numbers,
                                  lines.total});
}

RunLimits limitsOf(const Assignment& assignment) {
    return {assignment.maxSteps, assignment.maxTStates, assignment.timeLimitSeconds};
}

// What a case's report gives of the warnings its run raised: the first few, in order, then how
// many more. A run that goes on past an endless loop (the grader runs a case into its budgets)
// finds it again at each of the loop's places: the first tells it.
std::vector<std::string> reported(const std::vector<TeachWarning>& warnings) {
    constexpr std::size_t MOST = 5;
    std::vector<std::string> lines;
    bool loopTold = false;
    std::size_t more = 0;
    for (const TeachWarning& warning : warnings) {
        if (warning.lesson == Lesson::ENDLESS_LOOP && std::exchange(loopTold, true)) continue;
        if (lines.size() < MOST)
            lines.push_back(warning.report());
        else
            ++more;
    }
    if (more > 0)
        lines.push_back("and " + std::to_string(more) + (more == 1 ? " more warning" : " more warnings"));
    return lines;
}

// The teacher for one case's run: the warnings the assignment reports, and what the case sets up
// before the program starts counted as the program's own doing (an SP, flags), as a student who
// typed them into the window would have.
std::unique_ptr<RunInspector> teacherFor(const Assignment& task, const Assembly& program,
                                         const PreparedCase& one) {
    auto inspector = std::make_unique<RunInspector>();
    inspector->teaching = true;
    for (const LessonPage& page : TEACH_LESSONS)
        inspector->teacher.setEnabled(page.lesson, false);
    for (const Lesson lesson : task.reportedWarnings)
        inspector->teacher.setEnabled(lesson, true);
    inspector->setProgram(program);
    static const std::map<std::string, std::uint8_t> FLAG_MASKS = {
        {"S", FLAG_S}, {"Z", FLAG_Z}, {"AC", FLAG_AC}, {"P", FLAG_P}, {"CY", FLAG_CY}};
    std::uint8_t flags = 0;
    for (const auto& [name, on] : one.setup.flags)
        flags |= FLAG_MASKS.at(name);
    inspector->teacher.setGivenAtStart(one.setup.registers.contains("SP"), flags);
    // A case's timed interrupt may end any loop: none is provably endless.
    inspector->teacher.setInterruptsCanArrive(!one.setup.interrupts.empty());
    return inspector;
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
        reference = assembleLines(task, nonBlankLines(task.referenceSource));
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
    SubmissionResult result{submission, {}, 0, 0, !task.reportedWarnings.empty()};
    for (const PreparedCase& one : prepared) {
        if (!options.takes(one)) continue;
        result.cases.push_back({one.name, one.hidden, 0, one.points, Verdict::PASSED, "", {}, 0, 0, 0, {}});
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
    SubmissionGrading grading(*this, submission, nonBlankLines(source), options);
    grading.advance(std::numeric_limits<double>::infinity());
    return grading.result();
}

// The program is assembled and checked once; a program that fails either fails every case at once.
SubmissionGrading::SubmissionGrading(const Grader& grader, const std::string& submission,
                                     const NumberedLines& lines, const GradeOptions& options)
    : grader(grader), program(assembleLines(grader.task, lines)) {
    if (!program.ok()) {
        const AssemblyError& error = *program.error;
        const std::string where =
            error.lineNumber == 0 ? "" : "line " + std::to_string(error.lineNumber) + ": ";
        graded = grader.allFailed(submission, Verdict::ASSEMBLY_ERROR, where + error.message, options);
        return;
    }
    if (const std::string broken = brokenConstraint(grader.task.constraints, program); !broken.empty()) {
        graded = grader.allFailed(submission, Verdict::CONSTRAINT, broken, options);
        return;
    }
    graded = grader.emptyResult(submission, options);
    for (const PreparedCase& one : grader.prepared)
        if (options.takes(one)) toRun.push_back(&one);
}

SubmissionGrading::~SubmissionGrading() = default;

bool SubmissionGrading::advance(double seconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point began = Clock::now();
    while (!done()) {
        const PreparedCase& one = *toRun[judged];
        if (!running) {
            running = std::make_unique<CaseRunner>(program.bytes, program.startAddress, grader.task.rules,
                                                   one.setup, one.expect.end, limitsOf(grader.task));
            if (graded.reportsWarnings) {
                watching = teacherFor(grader.task, program, one);
                running->run().machine->observe(watching.get());
            }
        }
        const double left = seconds - std::chrono::duration<double>(Clock::now() - began).count();
        if (!running->advance(left)) return false;
        CaseResult& caseResult = graded.cases[judged++];
        judge(one.expect, running->run(), caseResult);
        running.reset();
        if (const std::unique_ptr<RunInspector> watched = std::exchange(watching, nullptr))
            caseResult.warnings = reported(watched->teacher.warnings());
        if (caseResult.passed()) caseResult.points = one.points;
        graded.score += caseResult.points;
    }
    return true;
}
