// kestrin-grade ASSIGNMENT SUBMISSION...: grades every submission (a program file, or a folder of
// them) on every case of an assignment file, in one process on all cores, and prints the results
// as text, JSON, CSV, or a course platform's result file. Nothing is written but standard output.
//
// Exit status: 0 every case of every submission passed, 1 some failed, 64 bad usage, 65 a broken
// assignment file.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "grade/assignment_file.h"
#include "grade/grader.h"
#include "grade/reports.h"
#include "io/file_writer.h"
#include "log/console_log.h"
#include "log/excerpt.h"

namespace fs = std::filesystem;

namespace {

constexpr int EXIT_FAILED = 1, EXIT_USAGE = 64, EXIT_BAD_ASSIGNMENT = 65;

const char* const USAGE =
    "usage: kestrin-grade [--format text|json|csv|gradescope|prairielearn] [--jobs N] [--visible-only]\n"
    "                     [--case NAME]\n"
    "                     ASSIGNMENT SUBMISSION...\n"
    "  SUBMISSION: a program file, a folder holding the assignment's entry file, or a folder of\n"
    "  submissions (each .asm file, or each subfolder with the entry file or one .asm file)\n";

struct Options {
    ReportFormat format = ReportFormat::TEXT;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    bool visibleOnly = false;
    std::string onlyCase;
    std::string assignment;
    std::vector<std::string> submissions;
};

struct UsageError {
    std::string message;
};

std::optional<ReportFormat> formatNamed(const std::string& name) {
    static const std::pair<const char*, ReportFormat> FORMATS[] = {
        {"text", ReportFormat::TEXT},
        {"json", ReportFormat::JSON},
        {"csv", ReportFormat::CSV},
        {"gradescope", ReportFormat::GRADESCOPE},
        {"prairielearn", ReportFormat::PRAIRIELEARN}};
    for (const auto& [text, format] : FORMATS)
        if (name == text) return format;
    return std::nullopt;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 == argc) throw UsageError{arg + " needs a value"};
            return argv[++i];
        };
        if (arg == "--format") {
            const std::string name = value();
            const std::optional<ReportFormat> format = formatNamed(name);
            if (!format) throw UsageError{"no output format is named '" + excerpt(name) + "'"};
            options.format = *format;
        } else if (arg == "--jobs") {
            const std::string text = value();
            const unsigned long jobs =
                text.find_first_not_of("0123456789") == std::string::npos && text.size() < 4
                    ? std::stoul(text)
                    : 0;
            if (jobs < 1 || jobs > 256)
                throw UsageError{"--jobs takes a number from 1 to 256, not '" + excerpt(text) + "'"};
            options.jobs = static_cast<unsigned>(jobs);
        } else if (arg == "--case") {
            options.onlyCase = value();
        } else if (arg == "--visible-only") {
            options.visibleOnly = true;
        } else if (arg.starts_with("-") && arg != "-") {
            throw UsageError{"unknown option '" + excerpt(arg) + "'"};
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() < 2) throw UsageError{"give an assignment file and at least one submission"};
    options.assignment = positional.front();
    options.submissions.assign(positional.begin() + 1, positional.end());
    return options;
}

// One submission to grade: its name in the report and the program file, or why there is none.
struct Submission {
    std::string name;
    fs::path program;
    std::string problem;
};

bool isHidden(const fs::path& path) {
    const std::string name = utf8Name(path.filename());
    return name.empty() || name[0] == '.';
}

bool isProgramFile(const fs::path& path) {
    std::error_code ignored;
    return fs::is_regular_file(path, ignored) && utf8Name(path.extension()) == ".asm";
}

// The program of a submission folder: the assignment's entry file, or its only .asm file.
Submission folderSubmission(const fs::path& folder, const std::string& name, const std::string& entry) {
    if (!entry.empty()) {
        const fs::path program = folder / utf8Path(entry);
        std::error_code ignored;
        if (fs::is_regular_file(program, ignored)) return {name, program, ""};
        return {name, {}, "no " + entry + " in the folder"};
    }
    std::vector<fs::path> programs;
    std::error_code failed;
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed))
        if (!isHidden(it->path()) && isProgramFile(it->path())) programs.push_back(it->path());
    if (programs.size() == 1) return {name, programs.front(), ""};
    return {
        name, {}, programs.empty() ? "no .asm file in the folder" : "more than one .asm file in the folder"};
}

bool holdsSubmission(const fs::path& folder, const std::string& entry) {
    std::error_code ignored;
    return entry.empty() ? false : fs::is_regular_file(folder / utf8Path(entry), ignored);
}

// A path on the command line: a file, a folder that is one submission, or a folder of them (each
// .asm file, each subfolder), in name order.
void addSubmissions(const std::string& argument, const std::string& entry, std::vector<Submission>& into) {
    const fs::path path = utf8Path(argument);
    std::error_code failed;
    if (!fs::is_directory(path, failed)) {
        into.push_back({argument, path, ""});
        return;
    }
    if (holdsSubmission(path, entry)) {
        into.push_back(folderSubmission(path, argument, entry));
        return;
    }
    std::vector<fs::path> children;
    for (fs::directory_iterator it(path, failed), end; !failed && it != end; it.increment(failed))
        if (!isHidden(it->path())) children.push_back(it->path());
    std::sort(children.begin(), children.end());
    for (const fs::path& child : children) {
        const std::string name = utf8Name(path / child.filename());
        if (fs::is_directory(child, failed))
            into.push_back(folderSubmission(child, name, entry));
        else if (entry.empty() && isProgramFile(child))
            into.push_back({name, child, ""});
    }
}

SubmissionResult gradeOne(const Grader& grader, const Submission& submission, const GradeOptions& options) {
    if (!submission.problem.empty()) return grader.ungradable(submission.name, submission.problem, options);
    std::string problem;
    const std::string source = readGradingFile(utf8Name(submission.program), problem);
    if (!problem.empty()) return grader.ungradable(submission.name, "the program file: " + problem, options);
    return grader.grade(submission.name, source, options);
}

// Every submission, on `jobs` threads that each take the next one not yet taken.
std::vector<SubmissionResult> gradeAll(const Grader& grader, const std::vector<Submission>& submissions,
                                       const Options& options) {
    std::vector<SubmissionResult> results(submissions.size());
    std::atomic<std::size_t> next{0};
    const GradeOptions gradeOptions{options.visibleOnly, options.onlyCase};
    const auto work = [&] {
        for (std::size_t i = next++; i < submissions.size(); i = next++)
            results[i] = gradeOne(grader, submissions[i], gradeOptions);
    };
    std::vector<std::thread> threads;
    const unsigned count = std::min<std::size_t>(options.jobs, std::max<std::size_t>(1, submissions.size()));
    for (unsigned t = 1; t < count; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    return results;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << "kestrin-grade: " << error.message << "\n" << USAGE;
        return EXIT_USAGE;
    }
    console::setNarrating(false);
    std::optional<Grader> grader;
    try {
        grader.emplace(readAssignmentFile(options.assignment));
    } catch (const AssignmentError& error) {
        std::cerr << "kestrin-grade: " << error.what() << "\n";
        return EXIT_BAD_ASSIGNMENT;
    }
    std::vector<Submission> submissions;
    for (const std::string& argument : options.submissions)
        addSubmissions(argument, grader->assignment().entry, submissions);
    const bool onePerRun =
        options.format == ReportFormat::GRADESCOPE || options.format == ReportFormat::PRAIRIELEARN;
    if (onePerRun && submissions.size() != 1) {
        std::cerr << "kestrin-grade: this format holds one submission, and " << submissions.size()
                  << " were given\n";
        return EXIT_USAGE;
    }
    if (submissions.empty()) {
        std::cerr << "kestrin-grade: no submission found in " << excerpt(options.submissions.front()) << "\n";
        return EXIT_USAGE;
    }
    if (!options.onlyCase.empty() &&
        std::none_of(grader->cases().begin(), grader->cases().end(), [&](const PreparedCase& one) {
            return GradeOptions{false, options.onlyCase}.takes(one);
        })) {
        std::cerr << "kestrin-grade: the assignment has no case named '" << excerpt(options.onlyCase)
                  << "'\n";
        return EXIT_USAGE;
    }
    const std::vector<SubmissionResult> results = gradeAll(*grader, submissions, options);
    writeReport(std::cout, options.format, grader->assignment().title, results);
    std::cout.flush();
    const bool allPassed =
        std::all_of(results.begin(), results.end(), [](const auto& r) { return r.passed(); });
    return allPassed ? 0 : EXIT_FAILED;
}
