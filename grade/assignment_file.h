#pragma once
// Reading an assignment file (TOML). Every mistake in it is reported with its line and column,
// and nothing is graded from a file that has one.

#include <stdexcept>
#include <string>

#include "grade/assignment.h"

class AssignmentError : public std::runtime_error {
  public:
    AssignmentError(std::string file, std::size_t line, std::size_t column, const std::string& message)
        : std::runtime_error(line == 0 ? file + ": " + message
                                       : file + ":" + std::to_string(line) + ":" + std::to_string(column) +
                                             ": " + message),
          lineNumber(line), columnNumber(column) {}
    std::size_t line() const { return lineNumber; }
    std::size_t column() const { return columnNumber; }

  private:
    std::size_t lineNumber;
    std::size_t columnNumber;
};

// Who reads the file. The grader takes every case and needs the reference solution it names. A
// student's copy (the window's Check) leaves the hidden cases out as they are read, so that they
// never reach the student's window, and never reads a reference solution (a student's copy has
// none): the cases that take their expectation from one are left out too. Both are only counted
// (Assignment::hiddenCases, Assignment::referenceCases).
enum class AssignmentReader { GRADER, STUDENT };

// Reads the assignment in text; fileName names it in errors, and the reference solution is read
// relative to folder. Throws AssignmentError.
Assignment parseAssignment(const std::string& text, const std::string& fileName, const std::string& folder,
                           AssignmentReader reader = AssignmentReader::GRADER);
// A file the grader reads (an assignment, a reference solution, a submission): at most 1 MB, a
// UTF-8 byte-order mark at its start dropped. On failure, returns "" and sets problem to why.
std::string readGradingFile(const std::string& path, std::string& problem);

// Reads the file at path. Throws AssignmentError.
Assignment readAssignmentFile(const std::string& path, AssignmentReader reader = AssignmentReader::GRADER);
