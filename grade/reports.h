#pragma once
// Grading results in the forms their readers take: text for a person, JSON for any script, CSV
// for a gradebook, and the result files of Gradescope and PrairieLearn.

#include <ostream>
#include <string>
#include <vector>

#include "grade/grader.h"

enum class ReportFormat { TEXT, JSON, CSV, GRADESCOPE, PRAIRIELEARN };

// Gradescope and PrairieLearn grade one submission per run: write those with exactly one result.
void writeReport(std::ostream& out, ReportFormat format, const std::string& title,
                 const std::vector<SubmissionResult>& results);
