// Every file the programs write, as an attacker with write access to a shared course folder would
// try them: a link planted under the temporary name the writer once used, a read-only target, a
// target of another user and another user's link. Each writer is driven through the real binary
// (kestrin-run's options, the window's saves through a script) in a real temporary folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

// A user that is not the one running the tests; only an administrator may give a file away.
constexpr uid_t ANOTHER_USER = 65534;

const std::string OLD_CONTENT = "the student's own file\n";
const std::string VICTIM_CONTENT = "a thesis\n";

struct Writer {
    const char* name;
    // The shell command, run in the folder, that writes the file "out". It replaces the shell
    // (exec), so the writer's process id is the shell's $$.
    std::string command;
    std::string script;  // the window's script, play.script, for the window's writers
    bool reportsFailure; // kestrin-run fails the run; the window says why in its own panels
};

Writer runner(const char* name, const std::string& option) {
    return {name, "exec '" KESTRIN_RUNNER "' --quiet " + option + " out prog.asm", "", true};
}

Writer window(const char* name, const std::string& script) {
    return {name, "exec '" KESTRIN_APP "' --script play.script", script, false};
}

const std::string LOAD = "choose-file prog.asm\nclick Load File\n";

const std::vector<Writer> WRITERS = {
    runner("kestrin-run --hex", "--hex"),
    runner("kestrin-run --listing", "--listing"),
    runner("kestrin-run --save-memory", "--save-memory"),
    window("Save in the code editor",
           "click Open Code Editor\nclick ##sourcecode\ntype hlt\nsave-as out\nclick Save\n"),
    window("Save as HEX...", LOAD + "save-as out\nclick Save as HEX...\n"),
    window("Save Memory...", LOAD + "save-as out\nclick Save Memory...\n"),
    window("a script's shot", "shot out\n"),
};

struct Attack {
    const char* name;
    // Prepares the folder; false when the test's user cannot set the attack up.
    std::function<bool(const TempFolder&)> plant;
    // The cause the refusal names, or "" when the file is written (elsewhere than planted).
    const char* cause;
};

bool giveAway(const fs::path& path) {
    return ::geteuid() == 0 && ::lchown(path.c_str(), ANOTHER_USER, ANOTHER_USER) == 0;
}

const std::vector<Attack> ATTACKS = {
    {"links planted under the temporary names once used",
     [](const TempFolder& folder) {
         // The writer named its temporary file out.tmp-PID-N; the shell plants before its exec.
         folder.write("plant.sh", "for n in 0 1 2; do ln -s victim.txt out.tmp-$$-$n; done\n");
         return true;
     },
     ""},
    {"a read-only target",
     [](const TempFolder& folder) {
         folder.write("out", OLD_CONTENT);
         fs::permissions(folder / "out", fs::perms::owner_read | fs::perms::group_read);
         return true;
     },
     "the file is read-only"},
    {"another user's target",
     [](const TempFolder& folder) {
         folder.write("out", OLD_CONTENT);
         return giveAway(folder / "out");
     },
     "the file belongs to another user"},
    {"another user's link to the student's file",
     [](const TempFolder& folder) {
         fs::create_symlink("victim.txt", folder / "out");
         return giveAway(folder / "out");
     },
     "the name is a symbolic link that belongs to another user"},
};

struct Result {
    int status;
    std::string errors;
};

// The attack's plant.sh runs in the shell that then becomes the writer.
Result runIn(const TempFolder& folder, const Writer& writer) {
    folder.write("writer.sh", writer.command + "\n");
    if (!writer.script.empty()) folder.write("play.script", writer.script);
    const std::string shell = "cd '" + folder.path().string() +
                              "' && sh -c 'if [ -f plant.sh ]; then . ./plant.sh; fi; exec sh ./writer.sh' "
                              ">out.txt 2>err.txt";
    const int raw = std::system(shell.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(folder / "err.txt")};
}

// No temporary file is left behind, written or refused (the planted links are the attacker's).
void expectNoTemporaryLeft(const TempFolder& folder, const std::string& what) {
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        if (entry.is_symlink()) continue;
        EXPECT_EQ(entry.path().filename().string().find("out.tmp-"), std::string::npos)
            << what << ": " << entry.path();
    }
}

void expectWrittenOrRefused(const Writer& writer, const Attack& attack) {
    TempFolder folder("kestrin_writers");
    folder.write("prog.asm", "MVI A, 5\nSTA 2000H\nHLT\n");
    folder.write("victim.txt", VICTIM_CONTENT);
    if (!attack.plant(folder)) return; // needs an administrator to give files away
    const std::string what = std::string(writer.name) + ", " + attack.name;
    const Result result = runIn(folder, writer);
    EXPECT_EQ(readFile(folder / "victim.txt"), VICTIM_CONTENT) << what;
    expectNoTemporaryLeft(folder, what);
    if (std::string(attack.cause).empty()) {
        EXPECT_EQ(result.status, 0) << what << "\n" << result.errors;
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "out"))) << what;
        EXPECT_GT(fs::file_size(folder / "out"), 0u) << what;
        return;
    }
    if (fs::is_regular_file(fs::symlink_status(folder / "out"))) {
        EXPECT_EQ(readFile(folder / "out"), OLD_CONTENT) << what;
    }
    if (writer.reportsFailure) {
        EXPECT_EQ(result.status, 1) << what;
        EXPECT_NE(result.errors.find(attack.cause), std::string::npos) << what << "\n" << result.errors;
    }
}

TEST(FileWriters, NoWriterFollowsAPlantedLinkOrReplacesAFileItMayNotOwn) {
    for (const Writer& writer : WRITERS)
        for (const Attack& attack : ATTACKS)
            expectWrittenOrRefused(writer, attack);
}

} // namespace
