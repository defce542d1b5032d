#include "app/control/assignment_check.h"

#include <utility>

#include "app/control/program_source.h"
#include "asm/editor_lines.h"
#include "grade/assignment_file.h"
#include "log/console_log.h"

namespace {

// The narration switch is the process's: a Check's machines (made, run and destroyed) would
// otherwise narrate into the window's console.
class QuietWhileChecking {
  public:
    QuietWhileChecking() : wasNarrating(console::narrating()) { console::setNarrating(false); }
    ~QuietWhileChecking() { console::setNarrating(wasNarrating); }
    QuietWhileChecking(const QuietWhileChecking&) = delete;
    QuietWhileChecking& operator=(const QuietWhileChecking&) = delete;

  private:
    bool wasNarrating;
};

// What the student's window shows of a Check: only the visible cases, under the name "editor".
const GradeOptions VISIBLE_CASES{true, ""};
constexpr const char* SUBMISSION_NAME = "editor";

} // namespace

void AssignmentCheck::open(const std::string& file) {
    showPanel = true;
    if (const char* what = notAFile(file)) {
        openError = file + ": " + what;
        return;
    }
    try {
        auto opened = std::make_unique<Grader>(readAssignmentFile(file, AssignmentReader::STUDENT));
        stop();
        grader = std::move(opened);
        path = file;
        openError.clear();
        lastResult.reset();
    } catch (const AssignmentError& error) {
        openError = error.what();
    }
}

void AssignmentCheck::start(std::string_view editorText) {
    if (!isOpen()) return;
    stop();
    lastResult.reset();
    const Assignment& task = assignment();
    const NumberedLines lines = collectNumberedEditorLines(editorText, task.syntax);
    if (lines.lines.empty()) {
        lastResult = grader->ungradable(SUBMISSION_NAME, NO_VALID_INSTRUCTIONS, VISIBLE_CASES);
        return;
    }
    QuietWhileChecking quiet;
    checking = std::make_unique<SubmissionGrading>(*grader, SUBMISSION_NAME, lines, VISIBLE_CASES);
    if (checking->done()) {
        lastResult = checking->result();
        checking.reset();
    }
}

void AssignmentCheck::stop() {
    QuietWhileChecking quiet;
    checking.reset();
}

void AssignmentCheck::advance(double seconds) {
    if (!isChecking()) return;
    QuietWhileChecking quiet;
    if (!checking->advance(seconds)) return;
    lastResult = checking->result();
    checking.reset();
}
