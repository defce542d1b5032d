// kestrin-grade's manual page names every option its usage text lists, and the formats.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <sys/wait.h>

#include "tests/test_files.h"

namespace {

// A name as troff writes it: every hyphen escaped ("\-\-visible\-only").
std::string troff(const std::string& name) {
    std::string text;
    for (const char c : name)
        text += c == '-' ? std::string("\\-") : std::string(1, c);
    return text;
}

TEST(GradeManPage, NamesEveryOptionAndFormatOfTheUsage) {
    const std::string usage = tempPath("grade_usage.txt");
    const int status = std::system(("'" KESTRIN_GRADER "' 2>'" + usage + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 64);
    const std::string text = readFile(usage);
    std::remove(usage.c_str());

    std::set<std::string> names;
    const std::regex option("(--[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    const std::regex formats("--format ([a-z|]+)");
    std::smatch listed;
    ASSERT_TRUE(std::regex_search(text, listed, formats));
    EXPECT_GE(names.size(), 4u);

    const std::string page = readFile(KESTRIN_SOURCE_DIR "/packaging/kestrin-grade.1");
    for (const std::string& name : names)
        EXPECT_NE(page.find(troff(name)), std::string::npos) << name;
    EXPECT_NE(page.find(listed[1].str()), std::string::npos) << listed[1];
}

} // namespace
