// Share links (app/control/share_link.h): links packed by other DEFLATE encoders read back as
// written, the desktop's own links round-trip, damaged links are refused with a reason, and the
// real window makes a link with the script player's share and opens one from its command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "app/control/share_link.h"
#include "tests/app/window_script.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

constexpr std::size_t MOST = 1 << 20;

std::string countDown() {
    std::string text = "; count down from 10\n";
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i);
        text += "mvi b, " + n + "\ndcr b\njnz loop" + n + "\n";
    }
    return text + "hlt\n";
}

// Packed by zlib (as a browser's CompressionStream packs): one with the fixed codes, one with codes
// of its own (dynamic), each with its settings lines.
TEST(ShareLink, ReadsLinksPackedByOtherEncoders) {
    struct Case {
        const char* link;
        SharedProgram expected;
    };
    const Case cases[] = {
        {"https://example.edu/kestrin/#p=cy4oDSrNSS22zcwrSc3h4soty1RI1FEw5crIKeECAA",
         {"CpuRules=intel\n", "mvi a, 5\nhlt\n"}},
        {"https://example.edu/kestrin/index.html?x=1#p="
         "ZdA9EoIwEIbhfk-xB7Ag_"
         "AQYh4rxAngCIHGMQsKERNHTa7M4s1Zf8VTvd9qCtkqr88uGfmsEdL0y35XQLrGLk16bu16DNxbgiKOLNqB"
         "yT4sX72YUCcwPg8MBE1CjxwFu9o2Tc8sOgoEgSBmkBBmDjCBnkBMUDAoCyUASlAxKgopBRVAzqPdAnv47RfzFC7hOAT4",
         {"ExtendedSyntax=1\nRadix=16\nCpuRules=kestrin\n", countDown()}},
    };
    for (const Case& c : cases) {
        const std::optional<SharedProgram> program = readShareLink(c.link, MOST);
        ASSERT_TRUE(program) << c.link;
        EXPECT_EQ(program->settings, c.expected.settings);
        EXPECT_EQ(program->text, c.expected.text);
    }
}

// Stored blocks hold at most 65,535 bytes: a long text spans several.
TEST(ShareLink, OwnLinksRoundTrip) {
    const SharedProgram programs[] = {
        {"", ""}, {"CpuRules=intel\n", countDown()}, {"", std::string(70000, 'x')}};
    for (const SharedProgram& program : programs) {
        const std::string link = shareLink("https://example.edu/k/#p=old", program);
        EXPECT_EQ(link.rfind("https://example.edu/k/#p=", 0), 0u);
        EXPECT_EQ(link.substr(link.find("#p=") + 3).find_first_of("+/="), std::string::npos)
            << "base64url, unpadded";
        const std::optional<SharedProgram> back = readShareLink(link, MOST);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->settings, program.settings);
        EXPECT_EQ(back->text, program.text);
    }
    EXPECT_FALSE(readShareLink("https://example.edu/k/", MOST)) << "no #p=: not a share link";
    EXPECT_FALSE(readShareLink("tests/programs/multiply.asm", MOST));
}

TEST(ShareLink, DamagedLinksAreRefusedWithAReason) {
    const std::string whole = shareLink("https://k/", {"", countDown()});
    struct Case {
        std::string link;
        std::size_t most;
        const char* reason;
    };
    const Case cases[] = {
        {whole.substr(0, whole.size() - 20), MOST, "the link was cut short when it was copied"},
        {"https://k/#p=cy4oDSrNSS22z%20", MOST, "the link holds a character no link of Kestrin's has"},
        {"https://k/#p=_____________", MOST, "the link's program is damaged"},
        {shareLink("https://k/", {"", std::string(8000, 'x')}), 100,
         "the link's program is larger than the editor takes"},
    };
    for (const Case& c : cases) {
        try {
            readShareLink(c.link, c.most);
            ADD_FAILURE() << c.link << " was read";
        } catch (const ShareLinkError& error) {
            EXPECT_STREQ(error.what(), c.reason) << c.link;
        }
    }
}

// The real window: share prints the link, and `kestrin LINK` opens its program in the editor under
// its CPU rules.
std::vector<std::string> playWindow(const std::string& script, const std::string& argument) {
    ScriptedWindow played = playWindowScript(script, argument, {"LINK ", "STATE "});
    EXPECT_EQ(played.status, 0) << script;
    return played.lines;
}

TEST(ShareLink, TheWindowSharesAndOpensLinks) {
    const std::vector<std::string> shared = playWindow("click ##rules-intel\n"
                                                       "click Open Code Editor\n"
                                                       "click ##sourcecode\n"
                                                       "type mvi a, 9\\nhlt\\n\n"
                                                       "share https://example.edu/kestrin/\n",
                                                       "");
    ASSERT_EQ(shared.size(), 1u);
    const std::string link = shared[0].substr(5);
    EXPECT_EQ(link.rfind("https://example.edu/kestrin/#p=", 0), 0u) << link;
    // The interrupt lines are the Intel 8085 rules' only: the script fails under Kestrin's own.
    const std::vector<std::string> opened = playWindow(
        "click Assemble\nclick Load into Memory\nclick Execute All\nuntil-halted 10\nstate\ninterrupt 7.5\n",
        "'" + link + "'");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("A=09"), std::string::npos) << opened[0];
    EXPECT_NE(opened[0].find("HALTED=1"), std::string::npos) << opened[0];
}

} // namespace
