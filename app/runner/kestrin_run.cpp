// kestrin-run: assembles an 8085 program at address 0 and runs it to HLT without a window. It
// drives the same simulator operations as the window, so its narration is the window's narration.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/state_line.h"
#include "asm/editor_lines.h"
#include "asm/program_loader.h"
#include "sim/kestrin.h"

namespace {

constexpr int EXIT_HALTED = 0;
constexpr int EXIT_ERROR = 1; // a load or assembly error, or a memory file that was not saved
constexpr int EXIT_STEP_LIMIT = 2;
constexpr int EXIT_USAGE = 64;

constexpr const char* MEMORY_FILE_NAME = "memory.csv";

constexpr const char* USAGE =
    "Usage: kestrin-run [--editor] [--max-steps N] [--state] [--load-memory FILE] [--save-memory FILE] "
    "PROGRAM\n"
    "Assembles the 8085 program PROGRAM at address 0 and runs it until HLT, narrating every step.\n"
    "\n"
    "  --editor            read PROGRAM as code-editor text (trimmed, upper-cased, comment lines dropped)\n"
    "  --max-steps N       stop after N instructions if the program has not halted (default 1000000)\n"
    "  --state             print the final registers as one STATE line on standard output\n"
    "  --load-memory FILE  fill memory from the memory file FILE before loading the program\n"
    "  --save-memory FILE  write the non-zero memory bytes to the memory file FILE after the run\n"
    "  --help              print this text and exit\n"
    "\n"
    "Exit status: 0 after HLT, 1 on a load or assembly error or a memory file not saved, 2 when the\n"
    "step limit ends the run, 64 for bad usage.\n";

struct Options {
    bool editor = false;
    bool state = false;
    bool help = false;
    std::uint64_t maxSteps = 1000000;
    std::optional<std::string> loadMemory;
    std::optional<std::string> saveMemory;
    std::string program;
};

class UsageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::uint64_t parseStepCount(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19)
        throw UsageError("--max-steps needs a whole number of instructions, not '" + text + "'");
    return std::stoull(text);
}

Options parseArguments(const std::vector<std::string>& arguments) {
    Options options;
    bool havePrograms = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw UsageError(argument + " needs a value");
            return arguments[++i];
        };
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            if (havePrograms) throw UsageError("only one PROGRAM may be given");
            options.program = argument;
            havePrograms = true;
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--editor") {
            options.editor = true;
        } else if (argument == "--state") {
            options.state = true;
        } else if (argument == "--max-steps") {
            options.maxSteps = parseStepCount(value());
        } else if (argument == "--load-memory") {
            options.loadMemory = value();
        } else if (argument == "--save-memory") {
            options.saveMemory = value();
        } else {
            throw UsageError("unknown option " + argument);
        }
    }
    if (!havePrograms && !options.help) throw UsageError("no PROGRAM given");
    return options;
}

// The program as the editor would hand it over: read as text, its lines collected as the editor does.
std::vector<std::string> editorLines(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string text;
    for (std::string line; file && std::getline(file, line);)
        text += line + '\n';
    // A file that cannot be read (a directory, say) is reported like one that cannot be opened.
    std::cout.flush();
    if (!file.is_open() || file.bad()) {
        std::cerr << "Error: Cant Open the File ... " << path << std::endl;
        throw LoadError("Cannot open the file: " + path);
    }
    auto lines = collectEditorLines(text);
    if (lines.empty()) {
        std::cerr << "Assembler Error: " << NO_VALID_INSTRUCTIONS << std::endl;
        throw LoadError(NO_VALID_INSTRUCTIONS);
    }
    return lines;
}

void loadMemoryFile(Memory& memory, const std::string& path) {
    try {
        memory.loadFromFile(path);
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "Error: cannot load the memory file " << path << " (" << error.what() << ")"
                  << std::endl;
        throw LoadError(error.what());
    }
}

int run(const Options& options) {
    constexpr std::uint16_t startAddress = 0;
    kestrin simulator;
    simulator.insertData(MEMORY_FILE_NAME);
    try {
        if (options.loadMemory) loadMemoryFile(simulator.memory(), *options.loadMemory);
        if (options.editor)
            simulator.loadProgramLines(editorLines(options.program), startAddress);
        else
            simulator.loadProgramFile(options.program, startAddress);
    } catch (const LoadError&) {
        return EXIT_ERROR; // the loader has written its messages
    }
    simulator.setStart(startAddress, MEMORY_FILE_NAME);

    std::uint64_t steps = 0;
    while (!simulator.isHalted() && steps < options.maxSteps) {
        simulator.executeNext();
        ++steps;
    }
    const bool halted = simulator.isHalted();

    // A memory file asked for and not written fails the run, whatever the program did.
    const bool saved = !options.saveMemory || simulator.memory().saveToFile(*options.saveMemory);
    if (!halted) {
        std::cout.flush();
        std::cerr << "kestrin-run: stopped after the step limit of " << std::dec << options.maxSteps
                  << (options.maxSteps == 1 ? " instruction" : " instructions") << " without reaching HLT"
                  << std::endl;
    }
    if (options.state) std::cout << stateLine(simulator, steps) << std::endl;
    if (!saved) return EXIT_ERROR;
    return halted ? EXIT_HALTED : EXIT_STEP_LIMIT;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "kestrin-run: " << error.what() << "\n" << USAGE;
        return EXIT_USAGE;
    }
    if (options.help) {
        std::cout << USAGE;
        return EXIT_HALTED;
    }
    return run(options);
}
