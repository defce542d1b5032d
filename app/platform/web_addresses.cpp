#include "app/platform/web_addresses.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/control/examples.h"
#include "app/gui.h"

// The page's JavaScript side; clang-format would take it for C++.
// clang-format off
EM_JS_DEPS(kestrin_web_addresses, "$stringToNewUTF8,$UTF8ToString");

// The URL's parameter NAME, or null; the caller frees it.
EM_JS(char*, urlParameter, (const char* name), {
    const value = new URLSearchParams(location.search).get(UTF8ToString(name));
    return value === null ? 0 : stringToNewUTF8(value);
});

EM_JS(bool, isSameOrigin, (const char* address), {
    try {
        return new URL(UTF8ToString(address), location.href).origin === location.origin;
    } catch (e) {
        return false;
    }
});

EM_JS(void, noticeOnPage, (const char* text), {
    if (window.kestrinNotice) window.kestrinNotice(UTF8ToString(text));
});

// The outcome of the assignment's last Check, for the browser test and a teacher's tools.
EM_JS(void, tellCheckOutcome, (const char* outcome), {
    window.kestrinAssignment = UTF8ToString(outcome);
    console.log(window.kestrinAssignment);
});

// clang-format on

namespace {

Gui* addressed = nullptr;
// The Check outcome the page was told last ("" while none is on show).
std::string toldOutcome;

// An assignment downloaded from the page's host, or not: a failed download opens no file, which
// the assignment panel reports.
void assignmentArrived(const char* file) {
    if (addressed) addressed->state.requests.openAssignment(file);
}

// "CHECK PASSED 2 of 2 cases (5 of 5 points)", or "" while no Check result is on show.
std::string checkOutcome(const AssignmentCheck& assignment) {
    if (!assignment.lastResult) return "";
    const SubmissionResult& result = *assignment.lastResult;
    const auto passed = std::count_if(result.cases.begin(), result.cases.end(),
                                      [](const CaseResult& one) { return one.passed(); });
    char text[128];
    std::snprintf(text, sizeof text, "CHECK %s %d of %zu cases (%g of %g points)",
                  result.passed() ? "PASSED" : "FAILED", static_cast<int>(passed), result.cases.size(),
                  result.score, result.maxScore);
    return text;
}

} // namespace

std::optional<std::string> takeText(char* text) {
    if (text == nullptr) return std::nullopt;
    std::string result(text);
    std::free(text);
    return result;
}

std::optional<std::string> pageParameter(const char* name) {
    return takeText(urlParameter(name));
}

bool onPageHost(const std::string& address) {
    return isSameOrigin(address.c_str());
}

void showOnPage(const std::string& sentence) {
    noticeOnPage(sentence.c_str());
}

void addressTheWindow(Gui& gui) {
    addressed = &gui;
}

void openExample(const std::string& name) {
    GuiState& gui = addressed->state;
    for (const Example& example : EXAMPLES)
        if (name + ".asm" == example.file && !gui.help.examplesFolder.empty()) {
            chooseExample(gui, example);
            return;
        }
    showOnPage("Kestrin has no example named " + name + ": File > Examples lists them.");
}

// An assignment's name and address follow the rules of a script's: NAME is one of the page's
// own, anything with a slash or a dot an address.
void openAssignment(const std::string& name, std::ostream& console) {
    if (name.find_first_of("/.") == std::string::npos)
        addressed->state.requests.openAssignment(std::string(EXAMPLES_FOLDER) + "/" + name + ".toml");
    else if (onPageHost(name))
        emscripten_async_wget(name.c_str(), "/tmp/assignment.toml", assignmentArrived, assignmentArrived);
    else
        console << "kestrin: cannot read the assignment " << name
                << " (only assignments from this page's host)" << std::endl;
}

void reportAssignmentCheck() {
    std::string outcome = checkOutcome(addressed->state.assignment);
    if (outcome == toldOutcome) return;
    toldOutcome = std::move(outcome);
    if (!toldOutcome.empty()) tellCheckOutcome(toldOutcome.c_str());
}

// The page's call (index.html): a shared program, decompressed from its link, with its settings
// lines. The texts are allocated by the page and freed here.
extern "C" EMSCRIPTEN_KEEPALIVE void kestrinOpenShared(char* settings, char* text) {
    if (addressed) addressed->openShared({takeText(settings).value_or(""), takeText(text).value_or("")});
}
