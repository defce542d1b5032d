#include "app/script/script_player.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/control/state_line.h"

namespace {

// A whole number in the given base that fits in [minimum, maximum], or a DriverError.
unsigned long parseNumber(const std::string& text, int base, unsigned long minimum, unsigned long maximum,
                          const char* what) {
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < minimum ||
        value > maximum)
        throw DriverError(std::string(what) + " must be " + (base == 16 ? "hexadecimal" : "a whole number") +
                          " from " + std::to_string(minimum) + " to " + std::to_string(maximum) + ", not \"" +
                          text + "\"");
    return value;
}

// \n, \t and \\ in a type command's text.
std::string unescape(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            result += text[i];
            continue;
        }
        const char next = text[++i];
        result += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return result;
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

void print(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}

} // namespace

void ScriptPlayer::run(const std::string& line) {
    const std::size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
    Application& application = driver.application;
    const auto needArgument = [&] {
        if (argument.empty()) throw DriverError(command + " needs an argument");
    };
    if (command == "click") {
        needArgument();
        driver.click(argument);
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
            throw DriverError("the machine has not halted after " + argument + " frames");
    } else if (command == "choose-file") { // without a path: Cancel
        application.gui.fileChoice.answerNextWith(argument);
    } else if (command == "save-as") {
        application.gui.saveChoice.answerNextWith(argument);
    } else if (command == "state") {
        print(stateLine(application.simulator.values(), application.loop.steps));
    } else if (command == "memory") {
        const std::size_t gap = argument.find(' ');
        const auto address =
            static_cast<std::uint16_t>(parseNumber(argument.substr(0, gap), 16, 0, 0xFFFF, "ADDR"));
        const std::string count = gap == std::string::npos ? "" : argument.substr(gap + 1);
        print(memoryLine(application.simulator.memory(), address, parseNumber(count, 10, 1, 65536, "COUNT")));
    } else if (command == "shot") {
        needArgument();
        driver.screenshot(argument);
    } else {
        throw DriverError("unknown command \"" + command + "\"");
    }
}

int ScriptPlayer::play(std::istream& script) {
    driver.pass(2); // the first frames lay the window out
    int number = 0;
    for (std::string line; std::getline(script, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        try {
            run(line.substr(first));
        } catch (const DriverError& error) {
            std::cout.flush();
            std::cerr << "script line " << std::dec << number << ": " << line << "\n"
                      << error.what() << std::endl;
            return 1;
        }
    }
    return 0;
}

int runScript(const std::string& path) {
    std::ifstream script(path);
    if (!script) {
        std::cerr << "kestrin: cannot read the script " << path << std::endl;
        return 1;
    }
    const std::unique_ptr<Application> application = Application::start();
    if (!application) return -1;
    ScriptPlayer player(*application);
    return player.play(script);
}
