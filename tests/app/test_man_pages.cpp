// The manual pages name everything a user can type: every option kestrin-run --help lists, and
// every script command the player documents.
#include <gtest/gtest.h>
#include <sys/wait.h>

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

TEST(ManPages, KestrinRunNamesEveryOptionOfItsHelp) {
    const std::string help = tempPath("runner_help.txt");
    ASSERT_EQ(std::system(("'" KESTRIN_RUNNER "' --help >'" + help + "'").c_str()), 0);
    const std::set<std::string> options = matches(readFile(help), std::regex("(--[a-z][a-z-]*)"));
    ASSERT_GT(options.size(), 20u);
    const std::string page = readFile(KESTRIN_SOURCE_DIR "/packaging/kestrin-run.1");
    for (const std::string& option : options)
        EXPECT_NE(page.find(troff(option)), std::string::npos) << option;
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
