#pragma once
// File > Open Assignment and Check: a student's copy of an assignment beside the code editor, and
// Check, which grades the editor's program on the assignment's visible cases as the course's
// grader will, without touching the window's machine.
//
// The window reads an assignment as a student's copy (grade/assignment_file.h): its hidden cases
// are left out as the file is read, so they never reach the window's memory, and no reference
// solution is read. Check runs in the main loop's passes, a slice of each pass, so the window
// draws its frames throughout and an endless program only runs into the assignment's budgets.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "grade/grader.h"

struct AssignmentCheck {
    // Each pass gives a Check under way this much time; the frame is drawn after it.
    static constexpr double SLICE_SECONDS = 0.02;

    bool isOpen() const { return grader != nullptr; }
    bool isChecking() const { return checking != nullptr; }
    const Assignment& assignment() const { return grader->assignment(); }
    // The cases a Check runs (a generated case counts once per repetition).
    std::size_t visibleCases() const { return isOpen() ? grader->cases().size() : 0; }

    // Reads the file at path as a student's copy; on failure the assignment open before stays,
    // and openError says why (with the line and column of a mistake in the file).
    void open(const std::string& path);
    // Starts grading the editor's text (its lines as Assemble takes them, in the assignment's
    // syntax); a Check under way starts again.
    void start(std::string_view editorText);
    void stop();
    // Runs the Check under way for up to `seconds`, with the narration off: the cases' machines
    // are not the window's, and the console is the window's machine's.
    void advance(double seconds);

    // The assignment file open in the window, and why the last Open Assignment failed.
    std::string path;
    std::string openError;
    std::unique_ptr<Grader> grader;
    std::unique_ptr<SubmissionGrading> checking;
    // The last Check that ran to its end.
    std::optional<SubmissionResult> lastResult;
    // The panel beside the editor is on show.
    bool showPanel = false;
};
