#include "grade/reports.h"

#include <cmath>
#include <cstdio>

namespace {

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// A JSON string: quotes, backslashes and control characters escaped; other bytes (UTF-8) as they are.
std::string json(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\t': quoted += "\\t"; break;
        case '\r': quoted += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                quoted += escaped;
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

// A CSV field, quoted when it holds a separator, a quote or a line break.
std::string csv(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// What a person reads about one case: the reason, then every difference, expected beside got, and
// the warnings the run gave.
std::string caseOutput(const CaseResult& result) {
    std::string text = result.reason;
    for (const Difference& difference : result.differences)
        text += "\n  " + difference.what + ": expected " + difference.expected + ", got " + difference.got;
    if (result.steps > 0)
        text += "\n  " + std::to_string(result.steps) + " instructions, " + std::to_string(result.tStates) +
                " T-states";
    for (const std::string& warning : result.warnings)
        text += "\n  " + warning;
    return text;
}

// A list of texts as a JSON array.
std::string jsonList(const std::vector<std::string>& texts) {
    std::string list = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        list += (i ? ", " : "") + json(texts[i]);
    return list + "]";
}

std::size_t warningsGiven(const SubmissionResult& result) {
    std::size_t count = 0;
    for (const CaseResult& one : result.cases)
        count += one.warnings.size();
    return count;
}

void writeText(std::ostream& out, const std::vector<SubmissionResult>& results) {
    for (const SubmissionResult& result : results) {
        out << result.submission << ": " << number(result.score) << "/" << number(result.maxScore) << "\n";
        for (const CaseResult& one : result.cases) {
            out << "  " << (one.passed() ? "passed " : "FAILED ") << " " << one.name
                << (one.hidden ? " (hidden)" : "") << " (" << number(one.points) << "/"
                << number(one.maxPoints) << ")";
            if (!one.passed()) out << ": " << verdictName(one.verdict) << ": " << one.reason;
            out << "\n";
            if (!one.passed())
                for (const Difference& difference : one.differences)
                    out << "           " << difference.what << ": expected " << difference.expected
                        << ", got " << difference.got << "\n";
            for (const std::string& warning : one.warnings)
                out << "           " << warning << "\n";
        }
    }
}

void writeJson(std::ostream& out, const std::string& title, const std::vector<SubmissionResult>& results) {
    out << "{\"assignment\": " << json(title) << ", \"submissions\": [";
    for (std::size_t s = 0; s < results.size(); ++s) {
        const SubmissionResult& result = results[s];
        out << (s ? "," : "") << "\n  {\"submission\": " << json(result.submission)
            << ", \"score\": " << number(result.score) << ", \"max_score\": " << number(result.maxScore)
            << ", \"passed\": " << (result.passed() ? "true" : "false") << ", \"cases\": [";
        for (std::size_t c = 0; c < result.cases.size(); ++c) {
            const CaseResult& one = result.cases[c];
            out << (c ? "," : "") << "\n    {\"name\": " << json(one.name)
                << ", \"hidden\": " << (one.hidden ? "true" : "false")
                << ", \"points\": " << number(one.points) << ", \"max_points\": " << number(one.maxPoints)
                << ", \"verdict\": " << json(verdictName(one.verdict)) << ", \"reason\": " << json(one.reason)
                << ", \"differences\": [";
            for (std::size_t d = 0; d < one.differences.size(); ++d) {
                const Difference& difference = one.differences[d];
                out << (d ? ", " : "") << "{\"what\": " << json(difference.what)
                    << ", \"expected\": " << json(difference.expected)
                    << ", \"got\": " << json(difference.got) << "}";
            }
            out << "], \"t_states\": " << one.tStates << ", \"steps\": " << one.steps
                << ", \"seconds\": " << seconds(one.seconds);
            if (result.reportsWarnings) out << ", \"warnings\": " << jsonList(one.warnings);
            out << "}";
        }
        out << "]}";
    }
    out << "\n]}\n";
}

void writeCsv(std::ostream& out, const std::vector<SubmissionResult>& results) {
    const bool warnings = !results.empty() && results.front().reportsWarnings;
    out << "submission,score,max_score,cases_passed,cases";
    if (!results.empty())
        for (const CaseResult& one : results.front().cases)
            out << "," << csv(one.name);
    out << (warnings ? ",warnings_given\n" : "\n");
    for (const SubmissionResult& result : results) {
        std::size_t passed = 0;
        for (const CaseResult& one : result.cases)
            passed += one.passed() ? 1 : 0;
        out << csv(result.submission) << "," << number(result.score) << "," << number(result.maxScore) << ","
            << passed << "," << result.cases.size();
        for (const CaseResult& one : result.cases)
            out << "," << number(one.points);
        if (warnings) out << "," << warningsGiven(result);
        out << "\n";
    }
}

// Gradescope's results.json: the total score, and one test per case with its own score,
// max_score, status, output and visibility (a hidden case only after the grades are published).
void writeGradescope(std::ostream& out, const SubmissionResult& result) {
    double totalSeconds = 0;
    for (const CaseResult& one : result.cases)
        totalSeconds += one.seconds;
    out << "{\"score\": " << number(result.score)
        << ", \"execution_time\": " << number(std::ceil(totalSeconds))
        << ", \"visibility\": \"visible\", \"tests\": [";
    for (std::size_t c = 0; c < result.cases.size(); ++c) {
        const CaseResult& one = result.cases[c];
        out << (c ? "," : "") << "\n  {\"name\": " << json(one.name)
            << ", \"number\": " << json(std::to_string(c + 1)) << ", \"score\": " << number(one.points)
            << ", \"max_score\": " << number(one.maxPoints)
            << ", \"status\": " << (one.passed() ? "\"passed\"" : "\"failed\"")
            << ", \"output\": " << json(caseOutput(one))
            << ", \"visibility\": " << (one.hidden ? "\"after_published\"" : "\"visible\"") << "}";
    }
    out << "\n]}\n";
}

// PrairieLearn's external grader results: gradable, the score as a fraction, one test per case.
void writePrairieLearn(std::ostream& out, const SubmissionResult& result) {
    const double fraction = result.maxScore > 0 ? result.score / result.maxScore : 0;
    out << "{\"gradable\": true, \"score\": " << number(fraction)
        << ", \"message\": " << json(number(result.score) + " of " + number(result.maxScore) + " points")
        << ", \"tests\": [";
    for (std::size_t c = 0; c < result.cases.size(); ++c) {
        const CaseResult& one = result.cases[c];
        out << (c ? "," : "") << "\n  {\"name\": " << json(one.name) << ", \"points\": " << number(one.points)
            << ", \"max_points\": " << number(one.maxPoints) << ", \"message\": " << json(one.reason)
            << ", \"output\": " << json(one.hidden ? std::string("(hidden case)") : caseOutput(one)) << "}";
    }
    out << "\n]}\n";
}

} // namespace

void writeReport(std::ostream& out, ReportFormat format, const std::string& title,
                 const std::vector<SubmissionResult>& results) {
    switch (format) {
    case ReportFormat::TEXT: return writeText(out, results);
    case ReportFormat::JSON: return writeJson(out, title, results);
    case ReportFormat::CSV: return writeCsv(out, results);
    case ReportFormat::GRADESCOPE: return writeGradescope(out, results.front());
    case ReportFormat::PRAIRIELEARN: return writePrairieLearn(out, results.front());
    }
}
