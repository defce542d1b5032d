// Grading a course, side by side in one run: kestrin-grade over SUBMISSIONS submissions of an
// assignment with 10 cases of about 10,000 instructions each (one process, every core), against
// the loop instructors write today, one `kestrin-run --quiet` process per case. Prints the
// case-runs per second of each and their ratio, and what a course would cost at that rate.
//
// The machine may be shared: the two sides take turns for ROUNDS rounds, so that both meet the
// same load, and each side's best round counts. The CPU time a case-run costs is printed too; it
// does not depend on what else the machine runs.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int SUBMISSIONS = 1000;
constexpr int CASES = 10;
constexpr int PROCESS_LOOP_CASES = 300; // enough for a steady rate, short enough to wait for
constexpr int ROUNDS = 3;
// One submission graded alone, as a course platform runs kestrin-grade: once per submission.
constexpr int SINGLE_RUNS = 20;
// The course the README prices.
constexpr double STUDENTS = 100'000, COURSE_CASES = 20;

// Sums the bytes at 2050H..2053H after a delay loop of about 10,000 instructions.
const char* const PROGRAM =
    "MVI D, 10\n"
    "OUTER:\nMVI C, 250\n"
    "INNER:\nNOP\nNOP\nDCR C\nJNZ INNER\n"
    "DCR D\nJNZ OUTER\n"
    "LXI H, 2050H\nMOV A, M\nINX H\nADD M\nINX H\nADD M\nINX H\nADD M\nSTA 2060H\nHLT\n";

void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string assignment() {
    std::string text = "title = \"bench\"\nmax_steps = 100000\n";
    for (int i = 0; i < CASES; ++i)
        text += "[[case]]\nsetup.memory = [{ at = 0x2050, bytes = [" + std::to_string(i) + ", 1, 2, 3] }]\n" +
                "expect.memory = [{ at = 0x2060, bytes = [" + std::to_string(i + 6) + "] }]\n";
    return text;
}

// The wall time a command took, and the CPU time (user and system) its processes used.
struct Timing {
    double wall = std::numeric_limits<double>::infinity();
    double cpu = std::numeric_limits<double>::infinity();
};

double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Timing timed(const std::string& command) {
    const double cpuBefore = childrenCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "bench_grade: failed: %s\n", command.c_str());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {wall, childrenCpuSeconds() - cpuBefore};
}

Timing best(const Timing& a, const Timing& b) {
    return {std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)};
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

} // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / ("kestrin_bench_grade_" + std::to_string(::getpid()));
    fs::create_directories(folder / "submissions");
    fs::create_directories(folder / "one");
    write(folder / "assignment.toml", assignment());
    for (int i = 0; i < SUBMISSIONS; ++i)
        write(folder / "submissions" / ("student" + std::to_string(i) + ".asm"), PROGRAM);
    write(folder / "one" / "student.asm", PROGRAM);
    write(folder / "program.asm", PROGRAM);

    const std::string grade = "'" KESTRIN_GRADER "' --format csv " + quoted(folder / "assignment.toml") + " ";
    write(folder / "loop.sh", "for i in $(seq " + std::to_string(PROCESS_LOOP_CASES) +
                                  "); do '" KESTRIN_RUNNER "' --quiet --state " +
                                  quoted(folder / "program.asm") + " >/dev/null; done\n");
    write(folder / "single.sh", "for i in $(seq " + std::to_string(SINGLE_RUNS) + "); do " + grade +
                                    quoted(folder / "one") + " >/dev/null; done\n");
    Timing graded, looped, single;
    for (int round = 0; round < ROUNDS; ++round) {
        graded = best(graded, timed(grade + quoted(folder / "submissions") + " >/dev/null 2>&1"));
        looped = best(looped, timed("bash " + quoted(folder / "loop.sh")));
        single = best(single, timed("bash " + quoted(folder / "single.sh")));
    }
    fs::remove_all(folder);

    const double gradeRuns = SUBMISSIONS * CASES;
    const double gradeRate = gradeRuns / graded.wall, loopRate = PROCESS_LOOP_CASES / looped.wall;
    const double courseRuns = STUDENTS * COURSE_CASES;
    // A platform runs kestrin-grade once a submission: its start, then the cases at the CPU cost of
    // a case-run (the single run's CPU time holds its 10 cases; the course's have 20).
    const double caseCpu = graded.cpu / gradeRuns;
    const double submissionCpu = single.cpu / SINGLE_RUNS + (COURSE_CASES - CASES) * caseCpu;
    std::printf("bench_grade: %d submissions x %d cases of about 10,000 instructions, %u cores, best of %d "
                "rounds\n",
                SUBMISSIONS, CASES, std::thread::hardware_concurrency(), ROUNDS);
    std::printf(
        "  kestrin-grade, one process:     %8.0f case-runs/s (%.2f s in all), %5.0f us CPU a case-run\n",
        gradeRate, graded.wall, caseCpu * 1e6);
    std::printf("  kestrin-run, a process a case:  %8.0f case-runs/s (%d runs in %.2f s), %5.0f us CPU a "
                "case-run\n",
                loopRate, PROCESS_LOOP_CASES, looped.wall, looped.cpu / PROCESS_LOOP_CASES * 1e6);
    // The CPU time ratio holds whatever else runs; an idle machine gives kestrin-grade every core,
    // while the loop runs one process at a time.
    const double cpuRatio = (looped.cpu / PROCESS_LOOP_CASES) / caseCpu;
    std::printf("  ratio: %.1f (wall clock, under this machine's load); in CPU time %.1f, so about %.0f with "
                "every core free\n",
                gradeRate / loopRate, cpuRatio, cpuRatio * std::thread::hardware_concurrency());
    std::printf(
        "  100,000 students x 20 cases on this machine: %.0f s with kestrin-grade, %.0f s one process "
        "a case\n",
        courseRuns / gradeRate, courseRuns / loopRate);
    std::printf("  on a course platform (kestrin-grade once a submission, %.1f ms CPU each with its start): "
                "%.1f CPU-hours for the course\n",
                submissionCpu * 1e3, submissionCpu * STUDENTS / 3600);
    return 0;
}
