// Grading a course, side by side in one run: kestrin-grade over SUBMISSIONS submissions of an
// assignment with 10 cases of about 10,000 instructions each (one process, every core), against
// the loop instructors write today, one `kestrin-run --quiet` process per case. Prints the
// case-runs per second of each and their ratio, and what a course would cost at that rate.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int SUBMISSIONS = 1000;
constexpr int CASES = 10;
constexpr int PROCESS_LOOP_CASES = 300; // enough for a steady rate, short enough to wait for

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

double secondsOf(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) == -1) std::perror("system");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / ("kestrin_bench_grade_" + std::to_string(::getpid()));
    fs::create_directories(folder / "submissions");
    write(folder / "assignment.toml", assignment());
    for (int i = 0; i < SUBMISSIONS; ++i)
        write(folder / "submissions" / ("student" + std::to_string(i) + ".asm"), PROGRAM);
    write(folder / "program.asm", PROGRAM);

    const double graded =
        secondsOf("'" KESTRIN_GRADER "' --format csv '" + (folder / "assignment.toml").string() + "' '" +
                  (folder / "submissions").string() + "' >/dev/null 2>&1");
    write(folder / "loop.sh", "for i in $(seq " + std::to_string(PROCESS_LOOP_CASES) +
                                  "); do '" KESTRIN_RUNNER "' --quiet --state '" +
                                  (folder / "program.asm").string() + "' >/dev/null; done\n");
    const double looped = secondsOf("bash '" + (folder / "loop.sh").string() + "'");
    fs::remove_all(folder);

    const double gradeRate = SUBMISSIONS * CASES / graded;
    const double loopRate = PROCESS_LOOP_CASES / looped;
    const unsigned cores = std::thread::hardware_concurrency();
    std::printf("bench_grade: %d submissions x %d cases of about 10,000 instructions, %u cores\n",
                SUBMISSIONS, CASES, cores);
    std::printf("  kestrin-grade, one process:     %8.0f case-runs/s (%.2f s in all)\n", gradeRate, graded);
    std::printf("  kestrin-run, a process a case:  %8.0f case-runs/s (%d runs in %.2f s)\n", loopRate,
                PROCESS_LOOP_CASES, looped);
    std::printf("  ratio: %.1f\n", gradeRate / loopRate);
    std::printf("  100,000 students x 20 cases on this machine: %.0f s with kestrin-grade, %.0f s one "
                "process a case\n",
                2e6 / gradeRate, 2e6 / loopRate);
    return 0;
}
