// The manual pages name everything a user can type: every option the usage of kestrin-run and
// kestrin-grade lists, and every script command the player documents.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>

#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

// A name as troff writes it: every hyphen escaped ("\-\-save\-memory").
std::string troff(const std::string& name) {
    std::string text;
    for (const char c : name)
        text += c == '-' ? std::string("\\-") : std::string(1, c);
    return text;
}

std::set<std::string> matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator();
         ++it)
        found.insert((*it)[1]);
    return found;
}

// A command-line tool's page names every option its usage text lists, and the formats it lists
// after --format. The usage is read the way a user sees it: the stream and exit status it has.
struct ToolPage {
    const char* tool;
    const char* usageCommand; // a shell command that writes the usage to the file after it
    int status;
    const char* page;
    std::size_t fewestOptions;
    bool listsFormats;
};

const ToolPage TOOL_PAGES[] = {
    {"kestrin-run", "'" KESTRIN_RUNNER "' --help >", 0, "/packaging/kestrin-run.1", 21, false},
    {"kestrin-grade", "'" KESTRIN_GRADER "' 2>", 64, "/packaging/kestrin-grade.1", 4, true},
};

TEST(ManPages, EachToolNamesEveryOptionOfItsUsage) {
    for (const ToolPage& tool : TOOL_PAGES) {
        SCOPED_TRACE(tool.tool);
        const std::string usage = tempPath(std::string(tool.tool) + "_usage.txt");
        const int status = std::system((tool.usageCommand + ("'" + usage + "'")).c_str());
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), tool.status);
        const std::string text = readFile(usage);
        std::remove(usage.c_str());
        const std::set<std::string> options = matches(text, std::regex("(--[a-z][a-z-]*)"));
        EXPECT_GE(options.size(), tool.fewestOptions);
        const std::string page = readFile(std::string(KESTRIN_SOURCE_DIR) + tool.page);
        for (const std::string& option : options)
            EXPECT_NE(page.find(troff(option)), std::string::npos) << option;
        if (!tool.listsFormats) continue;
        std::smatch listed;
        ASSERT_TRUE(std::regex_search(text, listed, std::regex("--format ([a-z|]+)")));
        EXPECT_NE(page.find(listed[1].str()), std::string::npos) << listed[1];
    }
}

// The commands as the player's header lists them, one a line: "//   click LABEL   press ...".
TEST(ManPages, KestrinNamesEveryScriptCommand) {
    const std::string header = readFile(KESTRIN_SOURCE_DIR "/app/script/script_player.h");
    const std::set<std::string> commands = matches(header, std::regex("\n//   ([a-z][a-z-]*)"));
    ASSERT_GT(commands.size(), 15u);
    const std::string page = readFile(KESTRIN_SOURCE_DIR "/packaging/kestrin.1");
    for (const std::string& command : commands) {
        const bool bold = page.find(".B " + troff(command)) != std::string::npos ||
                          page.find(".BR " + troff(command)) != std::string::npos;
        EXPECT_TRUE(bold) << command;
    }
}

} // namespace
