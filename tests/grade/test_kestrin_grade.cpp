// The real kestrin-grade: its exit statuses, its output formats with the fields the course
// platforms read, and hostile submissions held to their bounds without writing anything.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/test_files.h"

namespace {

struct GraderRun {
    int status;
    std::string out;
    std::string err;
};

GraderRun grade(const TempFolder& folder, const std::string& arguments) {
    const std::string out = (folder / "out.txt").string(), err = (folder / "err.txt").string();
    const std::string command = "cd '" + folder.path().string() + "/work' && '" KESTRIN_GRADER "' " +
                                arguments + " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    GraderRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

// A folder with the example assignment "add two bytes" copied into work/.
struct Course {
    Course() {
        std::filesystem::create_directories(folder / "work");
        std::filesystem::copy(KESTRIN_SOURCE_DIR "/docs/assignments/add-bytes", folder / "work",
                              std::filesystem::copy_options::recursive);
    }
    TempFolder folder{"grade"};
};

std::size_t filesIn(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        ++count;
    return count;
}

} // namespace

TEST(KestrinGrade, ExitStatusSaysWhetherEverythingPassed) {
    Course course;
    course.folder.write("work/broken.toml", "[[case]]\nexpect.registers = { Q = 1 }\n");
    struct Case {
        std::string arguments;
        int status;
        std::string err; // its start
    };
    const Case cases[] = {
        {"assignment.toml solution.asm", 0, ""},
        {"assignment.toml solution.asm wrong-no-carry.asm", 1, ""},
        {"assignment.toml", 64, "kestrin-grade: give an assignment file and at least one submission"},
        {"--format xml assignment.toml solution.asm", 64, "kestrin-grade: no output format is named 'xml'"},
        {"--jobs 0 assignment.toml solution.asm", 64, "kestrin-grade: --jobs takes a number from 1 to 256"},
        {"--format gradescope assignment.toml .", 64,
         "kestrin-grade: this format holds one submission, and 3"},
        {"broken.toml solution.asm", 65, "kestrin-grade: broken.toml:2:26: no register is named \"Q\""},
    };
    for (const Case& c : cases) {
        const GraderRun run = grade(course.folder, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.arguments;
    }
}

TEST(KestrinGrade, EachFormatCarriesTheFieldsItsReaderTakes) {
    Course course;
    struct Case {
        std::string format;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"gradescope",
         {"{\"score\": 4.5, \"execution_time\": ", "\"tests\": [", "\"name\": \"small numbers\"",
          "\"score\": 2", "\"max_score\": 2", "\"status\": \"passed\"", "\"status\": \"failed\"",
          "\"output\": \"", "\"visibility\": \"visible\"", "\"visibility\": \"after_published\""}},
        {"prairielearn",
         {"{\"gradable\": true, \"score\": 0.45,", "\"tests\": [", "\"points\": 2", "\"points\": 0,",
          "\"max_points\": 3", "\"message\": \"memory 2053H is 00, expected 01\"",
          "\"output\": \"(hidden case)\""}},
        {"json",
         {"{\"assignment\": \"Add two bytes\", \"submissions\": [", "\"submission\": \"wrong-no-carry.asm\"",
          "\"verdict\": \"wrong values\"",
          "\"differences\": [{\"what\": \"memory 2053H\", \"expected\": \"01\", "
          "\"got\": \"00\"}]",
          "\"t_states\": "}},
        {"csv",
         {"submission,score,max_score,cases_passed,cases,small numbers,a carry out,random pairs #1",
          "wrong-no-carry.asm,4.5,10,6,12,2,0,0.5"}},
    };
    for (const Case& c : cases) {
        const GraderRun run =
            grade(course.folder, "--format " + c.format + " assignment.toml wrong-no-carry.asm");
        EXPECT_EQ(run.status, 1) << c.format;
        for (const std::string& field : c.fields)
            EXPECT_NE(run.out.find(field), std::string::npos) << c.format << " lacks " << field << "\n"
                                                              << run.out;
    }
}

TEST(KestrinGrade, HostileSubmissionsAreBoundedAndWriteNothing) {
    Course course;
    course.folder.write("work/endless.asm", "LOOP:\nADD B\nJMP LOOP\n");
    course.folder.write("work/huge.asm", std::string(2 << 20, ';'));
    // The start of an executable: NUL bytes and bytes that are no text.
    static constexpr char EXECUTABLE[] = "\x7f"
                                         "ELF\x02\x01\x01\0\0\0\xff\xfe";
    course.folder.write("work/binary.asm", std::string(EXECUTABLE, sizeof EXECUTABLE - 1));
    // Writes JMP 0000H over its own first instruction, and so loops for ever.
    course.folder.write("work/self-writing.asm", "LXI H, 0\nMVI M, 0C3H\nADD B\nJMP 0\n");
    const std::size_t files = filesIn(course.folder.path() / "work");
    const GraderRun run =
        grade(course.folder, "assignment.toml endless.asm huge.asm binary.asm self-writing.asm");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("endless.asm: 0/10\n  FAILED  small numbers (0/2): step limit"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("huge.asm: 0/10\n  FAILED  small numbers (0/2): no program: the program file: "
                           "larger than 1 MB"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("binary.asm: 0/10\n  FAILED  small numbers (0/2): assembly error: line 1"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("self-writing.asm: 0/10\n  FAILED  small numbers (0/2): step limit"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(filesIn(course.folder.path() / "work"), files);
}

// warnings = "report" puts each case's warnings in every format; "off" (the default) leaves every
// report exactly as the assignment without the key gives it.
TEST(KestrinGrade, ReportedWarningsAreInEveryFormatAndOffChangesNothing) {
    Course course;
    const std::string assignment = readFile(course.folder / "work/assignment.toml");
    const auto withKey = [&](const std::string& key) {
        // The key goes before the first table, where top-level keys belong.
        std::string text = assignment;
        text.insert(text.find("[constraints]"), key + "\n");
        return text;
    };
    course.folder.write("work/off.toml", withKey("warnings = \"off\""));
    course.folder.write("work/report.toml", withKey("warnings = \"report\""));
    // Pops the word under its return address: RET goes back to 0000 and the program starts again.
    course.folder.write("work/pops.asm", "LXI SP, 3000H\nCALL SUM\nHLT\nSUM:\nPOP B\nLDA 2050H\nMOV B, A\n"
                                         "LDA 2051H\nADD B\nSTA 2052H\nRET\n");
    const std::string warning =
        "warning [stack-mismatch]: RET took 0000 from 3000-3001, where no CALL or PUSH "
        "had put a word (line 11)";
    for (const std::string format : {"text", "csv", "prairielearn"}) {
        const std::string submissions = " solution.asm wrong-no-carry.asm pops.asm";
        const std::string one = format == "prairielearn" ? " pops.asm" : submissions;
        const GraderRun plain = grade(course.folder, "--format " + format + " assignment.toml" + one);
        const GraderRun off = grade(course.folder, "--format " + format + " off.toml" + one);
        EXPECT_EQ(off.out, plain.out) << format;
        EXPECT_EQ(plain.out.find("warning"), std::string::npos) << format;
    }
    struct Case {
        std::string format;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"text", {"pops.asm: 0/10\n", "           " + warning + "\n"}},
        {"json", {"\"warnings\": []", "\"warnings\": [\"" + warning + "\", \"warning [endless-loop]: "}},
        {"csv",
         {"small numbers,a carry out,random pairs #1", ",warnings_given\n", "solution.asm,10,10,12,12,"}},
        {"gradescope", {"\\n  " + warning}},
        {"prairielearn", {"\\n  " + warning}},
    };
    for (const Case& c : cases) {
        const std::string submissions =
            c.format == "gradescope" || c.format == "prairielearn" ? " pops.asm" : " solution.asm pops.asm";
        const GraderRun run = grade(course.folder, "--format " + c.format + " report.toml" + submissions);
        EXPECT_EQ(run.status, 1) << c.format << run.err;
        for (const std::string& field : c.fields)
            EXPECT_NE(run.out.find(field), std::string::npos) << c.format << " lacks " << field << "\n"
                                                              << run.out;
    }
}
