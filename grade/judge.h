#pragma once
// Judging one case's run against what the case expects (grade/judge.cpp).

#include <string>

#include "grade/case_run.h"
#include "grade/grader.h"

// The verdict, the reason, the differences and the run's figures (T-states, steps, seconds).
void judge(const CaseExpectation& expect, const CaseRun& run, CaseResult& result);
// How the run ended ("HLT", "RST 1", "still running after 2000 steps"), whether that is the end
// the case expects, and that end in words.
std::string endText(const CaseRun& run);
bool endMatches(const ExpectedEnd& expected, const CaseRun& run);
std::string expectedEndText(const ExpectedEnd& expected);
