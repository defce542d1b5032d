#pragma once
// Grading one submission against an assignment: the program is assembled once, checked against the
// constraints, then every case runs on a fresh machine, bounded in steps, T-states and time, and is
// judged against its expectation. Nothing is written to any file; nothing is narrated.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asm/assembly.h"
#include "asm/source_file.h"
#include "grade/assignment.h"

struct CaseRun;
class CaseRunner;
class RunInspector;

// Why a case passed or failed, one reason each.
enum class Verdict {
    PASSED,
    NO_PROGRAM,     // none could be read (missing, unreadable, larger than 1 MB)
    ASSEMBLY_ERROR, // the program does not assemble
    CONSTRAINT,     // too many bytes, a mnemonic missing or forbidden
    WRONG_VALUES,   // registers, flags, memory or port writes differ
    WRONG_END,      // it ended otherwise than expected (HLT, RST n)
    STEP_LIMIT,     // still running after the step budget
    T_STATE_LIMIT,  // still running after the T-state budget
    TIME_LIMIT,     // still running after the wall-time budget
    TOO_SLOW,       // ended correctly, but over the case's T-state or step maximum
};
const char* verdictName(Verdict verdict);

// One expectation not met: what (e.g. "register A", "memory 2052H", "OUT #2"), and the values.
struct Difference {
    std::string what;
    std::string expected;
    std::string got;
};

struct CaseResult {
    std::string name;
    bool hidden = false;
    double points = 0;
    double maxPoints = 0;
    Verdict verdict = Verdict::PASSED;
    std::string reason; // one line for a person
    std::vector<Difference> differences;
    std::uint64_t tStates = 0;
    std::uint64_t steps = 0;
    double seconds = 0;
    // The warnings that teach the run gave, as kestrin-run --teach prints them, when the
    // assignment reports them: "warning [run-off-end]: ... (line 4)".
    std::vector<std::string> warnings;
    bool passed() const { return verdict == Verdict::PASSED; }
};

struct SubmissionResult {
    std::string submission; // as named on the command line (or the file within a folder)
    std::vector<CaseResult> cases;
    double score = 0;
    double maxScore = 0;
    bool reportsWarnings = false; // the assignment reports the warnings that teach
    bool passed() const;
};

// One case as it is run: a generated case becomes one of these per repetition, with its drawn
// inputs and the expectation the reference solution gave for them.
struct PreparedCase {
    std::string name;
    bool hidden = false;
    double points = 0;
    CaseSetup setup;
    CaseExpectation expect;
};

struct GradeOptions {
    // Leave hidden cases out entirely (a student's Check in the window).
    bool visibleOnly = false;
    // Only the case of this name (a generated case's repetitions, "name #2", with it); empty: all.
    std::string onlyCase;
    bool takes(const PreparedCase& one) const;
};

class Grader {
  public:
    // Draws the generated cases' inputs and runs the reference solution on them. Throws
    // AssignmentError when the reference does not assemble or does not end.
    explicit Grader(Assignment assignment);

    const Assignment& assignment() const { return task; }
    const std::vector<PreparedCase>& cases() const { return prepared; }
    // Grades the program text of a submission. Safe to call from several threads at once.
    SubmissionResult grade(const std::string& submission, const std::string& source,
                           const GradeOptions& options = {}) const;
    // A submission that cannot be graded at all (unreadable, no entry file): every case fails
    // with why.
    SubmissionResult ungradable(const std::string& submission, const std::string& why,
                                const GradeOptions& options = {}) const;

  private:
    friend class SubmissionGrading;
    void checkReference(const CaseRun& run, const PreparedCase& one, std::size_t line) const;
    SubmissionResult emptyResult(const std::string& submission, const GradeOptions& options) const;
    SubmissionResult allFailed(const std::string& submission, Verdict verdict, const std::string& why,
                               const GradeOptions& options) const;

    Assignment task;
    std::vector<PreparedCase> prepared;
};

// One submission graded a slice at a time: the window's Check runs it a little in each frame, so
// that an endless program never stops the window; Grader::grade runs it to its end at once. The
// lines are the program as the front end hands it to the assembler (a file's non-blank lines, the
// code editor's lines as it cleans them). The grader must outlive it.
class SubmissionGrading {
  public:
    SubmissionGrading(const Grader& grader, const std::string& submission, const NumberedLines& lines,
                      const GradeOptions& options = {});
    ~SubmissionGrading();
    SubmissionGrading(const SubmissionGrading&) = delete;
    SubmissionGrading& operator=(const SubmissionGrading&) = delete;

    // Runs the cases on for about `seconds` (a case under way goes on where it stopped); true once
    // every case is judged.
    bool advance(double seconds);
    bool done() const { return judged == toRun.size(); }
    // The cases judged so far, and (before they are) how many there are in all.
    std::size_t casesJudged() const { return judged; }
    std::size_t caseCount() const { return graded.cases.size(); }
    // Complete once done(); before, the cases not yet judged read as passed with no points.
    const SubmissionResult& result() const { return graded; }

  private:
    const Grader& grader;
    Assembly program;
    std::vector<const PreparedCase*> toRun;
    std::size_t judged = 0;
    std::unique_ptr<CaseRunner> running;
    // The teacher watching the case under way, when the assignment reports warnings.
    std::unique_ptr<RunInspector> watching;
    SubmissionResult graded;
};
