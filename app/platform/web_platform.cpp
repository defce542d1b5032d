// Kestrin in the browser: the same window, built with Emscripten. What the desktop does through the
// operating system is done here the browser's way:
//   - the main loop is handed to the browser, which calls one pass per animation frame;
//   - Load File, the saves and the kept texts go through the browser's host (web_host.cpp): the
//     file picker, downloads and localStorage;
//   - the page's canvas fills the browser window (index.html's style), and SDL follows its
//     resizing and device pixel ratio;
//   - narration goes to the Console panel, and to the browser's console only with ?console=1;
//   - ?script=NAME plays docs/NAME.script (preloaded in /examples), ?script=URL a script from the
//     same host, as kestrin --script does; STATE and MEMORY lines and errors reach the browser's
//     console (a script that cannot be played says why on the page too), and window.kestrinScript
//     says when the script ended and how;
//   - ?example=, ?assignment= and a shared program's #p= link are the page address's business
//     (web_addresses.cpp);
//   - copy and paste go through the system clipboard (the page's paste events and
//     navigator.clipboard), and the page learns each frame whether a text field wants the
//     keyboard, so that a tap there can bring up a touch screen's keyboard; a long press is a
//     right click and two fingers scroll (index.html turns the touches into these calls).
// The page also offers Module.kestrinCommand(LINE), which plays one script line on the running
// window and resolves to what it printed (the browser test reads `state` and finds widgets so).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/application.h"
#include "app/platform/web_addresses.h"
#include "app/script/script_player.h"

// The page's JavaScript side; clang-format would take it for C++.
// clang-format off
EM_JS_DEPS(kestrin_web, "$stringToNewUTF8,$UTF8ToString,$FS");

// The first drawn frame's time since the navigation started, for the browser test.
EM_JS(void, markFirstFrame, (), {
    window.kestrinFirstFrame = performance.now();
    console.log('FIRST-FRAME ' + Math.round(performance.now()) + ' ms');
});

// Frames drawn so far: the browser test waits for frames, not for fixed times.
EM_JS(void, countFrame, (), { window.kestrinFrames = (window.kestrinFrames || 0) + 1; });

EM_JS(void, reportScriptEnd, (int status), { window.kestrinScript = {done: true, status: status}; });

// Whether a text field has the keyboard, for the page's touch handling; once a frame. When none
// wants it any more, a touch screen's keyboard goes away.
EM_JS(void, tellTextInput, (bool wanted), {
    const keyboard = document.getElementById("keyboard");
    if (!wanted && window.kestrinWantsText && keyboard && document.activeElement === keyboard) keyboard.blur();
    window.kestrinWantsText = wanted;
});

// The system clipboard: the page keeps the text of the last paste event (which arrives before
// the frame in which ImGui handles Ctrl+V), and a copy is written through navigator.clipboard.
EM_JS(char*, clipboardText, (), {
    return stringToNewUTF8(window.kestrinClipboard || "");
});

EM_JS(void, copyToClipboard, (const char* text), {
    const value = UTF8ToString(text);
    window.kestrinClipboard = value;
    try {
        navigator.clipboard.writeText(value).catch(() => {});
    } catch (e) {
    }
});

// Module.kestrinCommand(LINE) queues a script line and resolves with its output once a frame has
// played it.
EM_JS(void, offerCommands, (), {
    Module.kestrinQueue = [];
    Module.kestrinCommand = (line) => new Promise((resolve) => Module.kestrinQueue.push({line, resolve}));
});

EM_JS(char*, nextCommand, (), {
    if (!Module.kestrinQueue || Module.kestrinQueue.length === 0) return 0;
    Module.kestrinAnswering = Module.kestrinQueue.shift();
    return stringToNewUTF8(Module.kestrinAnswering.line);
});

EM_JS(void, answerCommand, (bool ok, const char* output), {
    const pending = Module.kestrinAnswering;
    Module.kestrinAnswering = null;
    if (pending) pending.resolve({ok: ok, output: UTF8ToString(output)});
});

// clang-format on

namespace {

// Narration is copied into the Console panel by its tap; without ?console=1 the streams discard
// it, since millions of lines would stall the browser's console.
class DiscardingBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// A script line's output goes both to the browser's console and to the command that asked.
class TeeBuffer : public std::streambuf {
  public:
    TeeBuffer(std::streambuf& console, std::string& copy) : console(console), copy(copy) {}

  protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) return c;
        copy += static_cast<char>(c);
        return console.sputc(static_cast<char>(c));
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        copy.append(text, static_cast<std::size_t>(count));
        return console.sputn(text, count);
    }
    int sync() override { return console.pubsync(); }

  private:
    std::streambuf& console;
    std::string& copy;
};

struct Page {
    std::unique_ptr<Application> application;
    // The browser's console, whatever happens to std::cout and std::cerr.
    std::ostream consoleOut{nullptr};
    std::ostream consoleErr{nullptr};
    DiscardingBuffer discard;

    // The script of ?script=, played one line per frame.
    std::unique_ptr<ScriptPlayer> script;
    std::vector<std::string> scriptLines;
    std::size_t nextLine = 0;
    bool scriptLoaded = false;

    bool firstFrameDrawn = false;
    // ?example=NAME, opened once the first frame has read the kept settings.
    std::optional<std::string> example;
    // The clipboard's text as last handed to ImGui (it keeps the pointer until the next call).
    std::string clipboard;
    // When the last pass ended, in milliseconds (emscripten_get_now).
    double lastPassEnd = 0;
};

Page page;

void scriptEnded(int status) {
    page.script.reset();
    page.scriptLines.clear();
    // The window goes on as the user's: the real clock, double clicks, no recording.
    Application& application = *page.application;
    application.simulatedPassSeconds.reset();
    ImGui::GetIO().MouseDoubleClickTime = ImGuiIO().MouseDoubleClickTime;
    GImGui->TestEngineHookItems = false;
    recordedItems().clear();
    reportScriptEnd(status);
}

void takeScript(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        page.scriptLines.push_back(line);
    page.scriptLoaded = true;
}

void scriptDownloaded(void*, void* data, int size) {
    takeScript(std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)));
}

// Said in the browser's console (where the test and a teacher's tools read it) and on the page.
void scriptRefused(const std::string& sentence) {
    page.consoleErr << "kestrin: " << sentence << std::endl;
    showOnPage("Kestrin " + sentence + ".");
    scriptEnded(1);
}

void scriptNotDownloaded(void* address) {
    scriptRefused("cannot read the script " + std::string(static_cast<const char*>(address)) +
                  " (it could not be downloaded from this page's host)");
}

// NAME is a bundled script (docs/NAME.script); anything with a slash or a dot an address.
void startScript(const std::string& name) {
    page.script = std::make_unique<ScriptPlayer>(*page.application, page.consoleOut, page.consoleErr);
    if (name.find_first_of("/.") == std::string::npos) {
        const std::string path = std::string(EXAMPLES_FOLDER) + "/" + name + ".script";
        std::ifstream file(path);
        if (!file) {
            scriptRefused("cannot read the script " + name + " (no " + name + ".script among the examples)");
            return;
        }
        std::ostringstream text;
        text << file.rdbuf();
        takeScript(text.str());
        return;
    }
    if (!onPageHost(name)) {
        scriptRefused("cannot read the script " + name + " (only scripts from this page's host)");
        return;
    }
    static std::string address;
    address = name;
    emscripten_async_wget_data(address.c_str(), address.data(), scriptDownloaded, scriptNotDownloaded);
}

// One line of the script each frame, after the two frames that lay the window out.
void playScriptLine() {
    if (!page.scriptLoaded) {
        page.script->driver.pass();
        return;
    }
    if (page.nextLine == 0) page.script->driver.pass(2);
    if (page.nextLine == page.scriptLines.size()) {
        scriptEnded(0);
        return;
    }
    const std::size_t number = page.nextLine++;
    if (!page.script->playLine(static_cast<int>(number + 1), page.scriptLines[number])) scriptEnded(1);
}

// A line from Module.kestrinCommand, played on the running window by a player of its own.
void answerCommands() {
    const std::optional<std::string> line = takeText(nextCommand());
    if (!line) return;
    std::string output;
    TeeBuffer out(*page.consoleOut.rdbuf(), output);
    TeeBuffer err(*page.consoleErr.rdbuf(), output);
    std::ostream outStream(&out);
    std::ostream errStream(&err);
    Application& application = *page.application;
    const char* const iniFile = ImGui::GetIO().IniFilename;
    const float doubleClick = ImGui::GetIO().MouseDoubleClickTime;
    bool ok = true;
    {
        ScriptPlayer player(application, outStream, errStream);
        if (line->rfind("locate ", 0) == 0) {
            // Where a widget is, in the page's CSS pixels: "ITEM x y width height".
            player.driver.pass();
            try {
                const RecordedItem& item = player.driver.find(line->substr(7));
                char text[96];
                std::snprintf(text, sizeof text, "ITEM %.1f %.1f %.1f %.1f\n", item.rect.Min.x,
                              item.rect.Min.y, item.rect.GetWidth(), item.rect.GetHeight());
                outStream << text << std::flush;
            } catch (const DriverError& error) {
                errStream << error.what() << std::endl;
                ok = false;
            }
        } else {
            ok = player.playLine(0, *line);
        }
    }
    ImGui::GetIO().IniFilename = iniFile;
    ImGui::GetIO().MouseDoubleClickTime = doubleClick;
    application.simulatedPassSeconds.reset();
    GImGui->TestEngineHookItems = false;
    recordedItems().clear();
    answerCommand(ok, output.c_str());
}

const char* pasteText(ImGuiContext*) {
    page.clipboard = takeText(clipboardText()).value_or("");
    return page.clipboard.c_str();
}

void copyText(ImGuiContext*, const char* text) {
    copyToClipboard(text);
}

// The browser puts the canvas on the screen between passes, outside them: with software rendering
// that is most of a frame's cost. While a program runs, Execute All's slice follows the whole time
// from one pass's end of running to the next pass, not only the pass's own drawing, so that the
// frames keep to their share of the run.
void followBrowserFrames(double passStart, double passEnd, double slice) {
    Application& application = *page.application;
    if (page.lastPassEnd > 0 && application.gui.isRunning()) {
        const double outside = (passStart - page.lastPassEnd) / 1000;
        const double drawing = std::max(0.0, (passEnd - passStart) / 1000 - slice);
        frameTook(application.loop, drawing + outside);
    }
    page.lastPassEnd = passEnd;
}

void frame() {
    Application& application = *page.application;
    const double passStart = emscripten_get_now();
    const double slice = application.loop.sliceSeconds;
    if (page.script) {
        playScriptLine();
    } else {
        answerCommands();
        // After the first frame, which read the kept settings: the example's come after.
        if (page.firstFrameDrawn && page.example) openExample(*std::exchange(page.example, std::nullopt));
        application.runPass();
    }
    followBrowserFrames(passStart, emscripten_get_now(), slice);
    reportAssignmentCheck();
    tellTextInput(ImGui::GetIO().WantTextInput);
    countFrame();
    if (!page.firstFrameDrawn) {
        page.firstFrameDrawn = true;
        markFirstFrame();
    }
}

// The examples and scripts are preloaded into /examples; relative paths in scripts start there.
// Saves go to /Downloads (app/platform/web_host.cpp), which a kept Save path may name at once.
void enterExamplesFolder() {
    if (chdir(EXAMPLES_FOLDER) != 0) std::perror("kestrin: /examples");
    ::mkdir("/Downloads", 0755);
}

} // namespace

// The page's calls (index.html). Texts are allocated by the page and freed here.
extern "C" {

// Two fingers moved: a mouse wheel's scroll, in lines.
EMSCRIPTEN_KEEPALIVE void kestrinScroll(float x, float y) {
    ImGui::GetIO().AddMouseWheelEvent(x, y);
}

// A long press at (x, y) in CSS pixels: the finger's press is let go of and a right click made
// there, which opens the context menu under it.
EMSCRIPTEN_KEEPALIVE void kestrinLongPress(float x, float y) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddMouseSourceEvent(ImGuiMouseSource_TouchScreen);
    io.AddMousePosEvent(x, y);
    io.AddMouseButtonEvent(ImGuiMouseButton_Left, false);
    io.AddMouseButtonEvent(ImGuiMouseButton_Right, true);
    io.AddMouseButtonEvent(ImGuiMouseButton_Right, false);
}

// Text from a touch screen's keyboard (which sends no key codes, only the text it typed).
EMSCRIPTEN_KEEPALIVE void kestrinType(char* text) {
    ImGui::GetIO().AddInputCharactersUTF8(takeText(text).value_or("").c_str());
}

// A touch screen keyboard's Backspace (which comes as an edit of the page's text field, not a key).
EMSCRIPTEN_KEEPALIVE void kestrinBackspace() {
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(ImGuiKey_Backspace, true);
    io.AddKeyEvent(ImGuiKey_Backspace, false);
}

} // extern "C"

int main() {
    page.consoleOut.rdbuf(std::cout.rdbuf());
    page.consoleErr.rdbuf(std::cerr.rdbuf());
    const std::optional<std::string> console = pageParameter("console");
    if (!console || *console != "1") {
        std::cout.rdbuf(&page.discard);
        std::cerr.rdbuf(&page.discard);
    }
    enterExamplesFolder();
    page.application = Application::start();
    if (!page.application) {
        page.consoleErr << "kestrin: the window could not start in this browser (WebGL missing?)"
                        << std::endl;
        return 1;
    }
    offerCommands();
    // A finger dragged over a window's body is no move of the window (the title bar still moves it).
    ImGui::GetIO().ConfigWindowsMoveFromTitleBarOnly = true;
    ImGuiPlatformIO& platform = ImGui::GetPlatformIO();
    platform.Platform_GetClipboardTextFn = pasteText;
    platform.Platform_SetClipboardTextFn = copyText;
    if (const std::optional<std::string> script = pageParameter("script")) startScript(*script);
    page.example = pageParameter("example");
    addressTheWindow(page.application->gui);
    if (const std::optional<std::string> assignment = pageParameter("assignment"))
        openAssignment(*assignment, page.consoleErr);
    // The browser calls frame() once per animation frame from now on; main returns at once and
    // the page lives on.
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
