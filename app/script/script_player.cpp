#include "app/script/script_player.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <system_error>

#include "app/control/state_line.h"
#include "app/host.h"
#include "board/kit.h"
#include "log/excerpt.h"
#include "log/stream_check.h"
#include "sim/lab_run.h"

namespace {

// A wait's length: seconds, with a fraction if need be, up to an hour.
double waitSeconds(const std::string& text) {
    constexpr double MOST = 3600;
    const std::optional<double> seconds = parseSeconds(text);
    if (!seconds || *seconds > MOST)
        throw DriverError("the number of seconds must be from 0 to 3600 (such as 2 or 0.5), not \"" +
                          excerpt(text) + "\"");
    return *seconds;
}

std::string memoryLine(const Memory& memory, std::uint16_t address, std::size_t count) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X:", address);
    std::string line = std::string("MEMORY ") + text;
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, " %02X", memory[static_cast<std::uint16_t>(address + i)]);
        line += text;
    }
    return line;
}

} // namespace

void ScriptPlayer::print(const std::string& line) {
    output << line << '\n' << std::flush;
}

void ScriptPlayer::run(const std::string& line) {
    const ScriptCommand parsed = splitCommand(line);
    const std::string& command = parsed.name;
    const std::string& argument = parsed.argument;
    Application& application = driver.application;
    const auto needArgument = [&] {
        if (argument.empty()) throw DriverError(command + " needs an argument");
    };
    if (command == "click") {
        needArgument();
        driver.click(argument);
    } else if (command == "double-click") {
        needArgument();
        driver.doubleClick(argument);
    } else if (command == "right-click") {
        needArgument();
        driver.click(argument, ImGuiMouseButton_Right);
    } else if (command == "hover") {
        needArgument();
        driver.hover(argument);
    } else if (command == "type") {
        driver.type(unescape(argument));
    } else if (command == "key") {
        needArgument();
        driver.key(argument);
    } else if (command == "frames") {
        driver.pass(static_cast<int>(parseNumber(argument, 10, 0, 1'000'000, "the number of frames")));
    } else if (command == "until-halted") {
        const unsigned long most = parseNumber(argument, 10, 1, 1'000'000, "the number of frames");
        for (unsigned long i = 0; i < most && !application.simulator.isHalted(); ++i)
            driver.pass();
        if (!application.simulator.isHalted())
            throw DriverError("the machine has not halted after " + excerpt(argument) + " frames");
    } else if (command == "wait") {
        driver.runInRealTime(waitSeconds(argument));
    } else if (command == "speed") {
        application.gui.state.controls.setSpeed(
            argument == "full" ? RunControls::FULL_SPEED
                               : static_cast<int>(parseNumber(argument, 10, RunControls::MIN_SPEED,
                                                              RunControls::MAX_SPEED, "the speed")));
    } else if (command == "choose-file") { // without a path: Cancel
        application.gui.answerNextDialog(FileChoice::Purpose::OPEN, argument);
    } else if (command == "save-as") {
        application.gui.answerNextDialog(FileChoice::Purpose::SAVE, argument);
    } else if (command == "state") {
        print(stateLine(application.simulator.values(), application.loop.steps));
    } else if (command == "memory") {
        const MemoryRange range = parseMemoryRange(argument);
        print(memoryLine(application.simulator.memory(), range.address, range.count));
    } else if (command == "interrupt") {
        const std::optional<InterruptLine> raised = interruptLineNamed(argument);
        if (!raised)
            throw DriverError("LINE must be trap, 7.5, 6.5, 5.5 or intr, not \"" + excerpt(argument) + "\"");
        if (!isIntel8085Chip(application.simulator.rules()))
            throw DriverError("interrupt lines need the Intel 8085 rules (click ##rules-intel first)");
        application.gui.state.requests.raiseInterrupt(*raised);
        driver.pass();
    } else if (command == "in") {
        const std::size_t gap = argument.find(' ');
        const auto port =
            static_cast<std::uint8_t>(parseNumber(argument.substr(0, gap), 16, 0, 0xFF, "PORT"));
        const std::string value = gap == std::string::npos ? "" : argument.substr(gap + 1);
        application.gui.state.requests.setInputPort(
            port, static_cast<std::uint8_t>(parseNumber(value, 16, 0, 0xFF, "VALUE")));
        driver.pass();
    } else if (command == "device") { // KIND@ADDRESS[,option=value...]: a chip on the board
        // As the Lab tab's device line puts it on: listed there, with its boards drawn.
        application.gui.state.requests.attachDevice(argument);
        driver.pass();
        if (!application.gui.state.report.lab.deviceError.empty())
            throw DriverError(application.gui.state.report.lab.deviceError);
    } else if (command == "port-log") { // FILE: the port activity so far, as CSV
        needArgument();
        std::ofstream file(argument, std::ios::binary);
        file << portActivityCsv(application.simulator.portActivity.events());
        if (!file.flush()) throw DriverError("cannot write the port log " + excerpt(argument));
    } else if (command == "ports") {
        print(portsLine(application.simulator.ports()));
    } else if (command == "sid") {
        if (argument != "0" && argument != "1")
            throw DriverError("sid takes 0 or 1, not \"" + excerpt(argument) + "\"");
        application.gui.state.requests.setSid(argument == "1");
        driver.pass();
    } else if (command == "share") { // the editor's program as a link, on the page ADDRESS or SharePage=
        const std::string page = argument.empty() ? application.gui.state.editor.sharePage : argument;
        const std::optional<std::string> link = host::shareLinkNow(page, application.gui.editorProgram());
        if (!link)
            throw DriverError(
                "share needs the address of the Kestrin page: share ADDRESS, or SharePage= in the settings");
        if (!link->empty()) print("LINK " + *link);
    } else if (command == "board") { // the Kit tab's Board choice; "none" takes the board away
        needArgument();
        application.gui.state.requests.chooseBoard(argument == "none" ? "" : argument);
        driver.pass();
        if (!application.gui.state.report.kit.error.empty())
            throw DriverError(application.gui.state.report.kit.error);
    } else if (command == "pad") {
        if (!padKeyNamed(argument))
            throw DriverError(
                "pad takes a key of the kit: 0-F NEXT EXEC GO SUBST EXREG STEP RESET VECT, not \"" +
                excerpt(argument) + "\"");
        if (application.gui.state.report.kit.board.empty())
            throw DriverError("pad needs a board (board kit first)");
        application.gui.state.requests.pressPad(argument);
        driver.pass();
    } else if (command == "display") {
        if (application.gui.state.report.kit.board.empty())
            throw DriverError("display needs a board (board kit first)");
        print(displayLineOf(application.gui.state.report.kit.digits));
    } else if (command == "shot") {
        needArgument();
        driver.screenshot(argument);
    } else {
        throw DriverError("unknown command \"" + excerpt(command) + "\"");
    }
}

// A line of a script played on its own (the browser plays a script a line per frame); a blank line
// or a comment does nothing. A failure is reported as play reports it.
bool ScriptPlayer::playLine(int number, std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') return true;
    try {
        run(line.substr(first));
    } catch (const ScriptError& error) {
        output.flush();
        errors << "script line " << std::dec << number << ": " << excerpt(line) << "\n"
               << error.what() << std::endl;
        return false;
    }
    return true;
}

int ScriptPlayer::play(std::istream& script) {
    ScriptReader reader([&](char* buffer, std::size_t size) {
        script.read(buffer, static_cast<std::streamsize>(size));
        return static_cast<std::size_t>(script.gcount());
    });
    return play(reader);
}

int ScriptPlayer::play(ScriptReader& script) {
    std::optional<ScriptLine> line;
    try {
        if (guard) guard->check();
        driver.pass(2); // the first frames lay the window out
        while ((line = script.next())) {
            run(line->command);
            if (const StreamCheck output = checkStandardOutput(); output.failed)
                return reportLost(output.cause);
            if (guard) guard->check();
        }
    } catch (const ScriptStopped& stopped) {
        // Told once, then the window closes as at the end of a script.
        if (guard) guard->reported();
        reportFailure(line, script, stopped);
        return stopped.status;
    } catch (const ScriptReadError& error) {
        output.flush();
        errors << "kestrin: cannot read the script " << excerpt(path) << "\n" << error.what() << std::endl;
        return 1;
    } catch (const ScriptError& error) {
        // The line that failed: one that ran, or the one too long to be read whole.
        if (!line || line->number != script.lineNumber()) line.reset();
        reportFailure(line, script, error);
        return 1;
    }
    return 0;
}

// "script line N: " and the line, then the reason; a line too long to be read is repeated as far
// as it was read.
void ScriptPlayer::reportFailure(const std::optional<ScriptLine>& line, const ScriptReader& script,
                                 const std::exception& error) const {
    output.flush();
    if (line)
        errors << "script line " << std::dec << line->number << ": " << excerpt(line->text) << "\n";
    else if (script.lineNumber() > 0 && !script.lineRead().empty())
        errors << "script line " << std::dec << script.lineNumber() << ": "
               << excerptOfLonger(script.lineRead(), MAX_SCRIPT_LINE) << "\n";
    else
        errors << "kestrin: ";
    errors << error.what() << std::endl;
}

// Narration and the STATE and MEMORY lines that did not reach standard output fail the script.
int ScriptPlayer::reportLost(int cause) const {
    errors << "kestrin: standard output could not be written" << causeText(cause) << std::endl;
    return 1;
}

namespace {

// The script read straight from its descriptor: a read error keeps its cause (a directory, an I/O
// error) instead of looking like the end of the file, and a line from a pipe is played as soon as
// it arrives.
struct ScriptFile {
    explicit ScriptFile(const std::string& path) : descriptor(host::openForReading(path)) {}
    ~ScriptFile() {
        if (descriptor >= 0) ::close(descriptor);
    }
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    std::size_t read(char* buffer, std::size_t size) {
        for (;;) {
            const auto got = ::read(descriptor, buffer, static_cast<unsigned>(size));
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) throw ScriptReadError(std::generic_category().message(errno));
        }
    }

    int descriptor;
};

} // namespace

int runScript(const std::string& path, std::optional<double> timeLimitSeconds,
              const std::optional<std::string>& programFile) {
    // Before SDL starts: SDL leaves signals alone that already have a handler.
    ScriptGuard guard(timeLimitSeconds);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ScriptFile file(path);
    if (file.descriptor < 0) {
        std::cerr << "kestrin: cannot read the script " << excerpt(path) << "\n"
                  << std::generic_category().message(errno) << std::endl;
        return 1;
    }
    const std::unique_ptr<Application> application = Application::start();
    if (!application) return -1;
    // Loaded in the first frames, before the script's first line plays.
    if (programFile) application->loadAtStart(*programFile);
    ScriptPlayer player(*application, std::cout, std::cerr, &guard, path);
    ScriptReader reader([&](char* buffer, std::size_t size) { return file.read(buffer, size); });
    return player.play(reader);
}
