// kestrin-run: assembles an 8085 program at address 0 and runs it to HLT without a window. It
// drives the same simulator operations as the window, so its narration is the window's narration.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/state_line.h"
#include "asm/editor_lines.h"
#include "asm/listing.h"
#include "asm/program_loader.h"
#include "asm/source_file.h"
#include "log/console_log.h"
#include "sim/cpm.h"
#include "sim/kestrin.h"

namespace {

constexpr int EXIT_HALTED = 0;
constexpr int EXIT_ERROR = 1; // a load or assembly error, or a memory file that was not saved
constexpr int EXIT_STEP_LIMIT = 2;
constexpr int EXIT_USAGE = 64;

constexpr const char* MEMORY_FILE_NAME = "memory.csv";

constexpr const char* USAGE =
    "Usage: kestrin-run [--editor] [--syntax standard|extended] [--listing FILE] [--max-steps N] [--state]\n"
    "                   [--cycles] [--load-memory FILE] [--save-memory FILE] [--quiet]\n"
    "                   [--cpu RULES] [--cpm] PROGRAM\n"
    "Assembles the 8085 program PROGRAM at address 0 (or where its ORG says) and runs it until HLT,\n"
    "narrating every step.\n"
    "\n"
    "  --editor            read PROGRAM as code-editor text (trimmed, upper-cased, comment lines dropped)\n"
    "  --syntax S          standard (the default: Kestrin's own syntax) or extended (labels before\n"
    "                      instructions, any letter case, ORG DB DW DS EQU SET END, $ and expressions;\n"
    "                      the first ORG or END label sets where the run starts)\n"
    "  --listing FILE      write the listing (address, bytes, source) and the symbol table to FILE\n"
    "  --quiet             no narration at all; errors and the --state line are still written\n"
    "  --cpu RULES         kestrin (the default) or intel: follow the Intel 8085 data sheet for the\n"
    "                      flags byte, the rotations and the flags of INR, DCR, INX, DCX, ADC, SBB, DAA\n"
    "                      and the logical group; intel8080: the same, with the 8080's AC after ANA/ANI\n"
    "  --cpm               PROGRAM is a CP/M .COM binary (such as a CPU diagnostic): load it at 0100H,\n"
    "                      print what it prints through the BDOS (C=2, C=9) and end when it jumps to 0000H\n"
    "  --max-steps N       stop after N instructions if the program has not halted (default 1000000)\n"
    "  --state             print the final registers as one STATE line on standard output\n"
    "  --cycles            print the T-states the run took, as the 8085 data sheet counts them, as\n"
    "                      one CYCLES=<decimal> line (just before the STATE line)\n"
    "  --load-memory FILE  fill memory from the memory file FILE before loading the program\n"
    "  --save-memory FILE  write the non-zero memory bytes to the memory file FILE after the run\n"
    "  --help              print this text and exit\n"
    "  --version           print the version (kestrin VERSION) and exit\n"
    "\n"
    "Exit status: 0 after HLT (with --cpm: after the jump to 0000H), 1 on a load or assembly error, a memory "
    "file not saved or output that\n"
    "could not be written, 2 when the step limit ends the run, 64 for bad usage.\n";

struct Options {
    bool editor = false;
    bool cpm = false;
    bool state = false;
    bool cycles = false;
    bool help = false;
    bool version = false;
    Syntax syntax = Syntax::STANDARD;
    std::optional<std::string> listing;
    bool quiet = false;
    CpuRules rules = CpuRules::KESTRIN;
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

Syntax parseSyntax(const std::string& text) {
    if (text == "standard") return Syntax::STANDARD;
    if (text == "extended") return Syntax::EXTENDED;
    throw UsageError("--syntax is standard or extended, not '" + text + "'");
}

CpuRules parseRules(const std::string& text) {
    if (text == "kestrin") return CpuRules::KESTRIN;
    if (text == "intel") return CpuRules::INTEL_8085;
    if (text == "intel8080") return CpuRules::INTEL_8080;
    throw UsageError("--cpu needs kestrin, intel or intel8080, not '" + text + "'");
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
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--editor") {
            options.editor = true;
        } else if (argument == "--cpm") {
            options.cpm = true;
        } else if (argument == "--state") {
            options.state = true;
        } else if (argument == "--cycles") {
            options.cycles = true;
        } else if (argument == "--syntax") {
            options.syntax = parseSyntax(value());
        } else if (argument == "--listing") {
            options.listing = value();
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--cpu") {
            options.rules = parseRules(value());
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
    if (!havePrograms && !options.help && !options.version) throw UsageError("no PROGRAM given");
    if (options.cpm && (options.editor || options.listing || options.syntax != Syntax::STANDARD))
        throw UsageError("--cpm runs machine code: --editor, --syntax and --listing do not apply");
    return options;
}

// --save-memory writes its file after the run: naming the program there would replace the
// student's source with a memory file. The same file may hide behind another path (./prog.asm,
// a link), so the files themselves are compared when both exist.
void refuseToOverwriteTheProgram(const Options& options) {
    if (!options.saveMemory) return;
    std::error_code noSuchFile;
    if (*options.saveMemory == options.program ||
        std::filesystem::equivalent(*options.saveMemory, options.program, noSuchFile))
        throw UsageError("--save-memory " + *options.saveMemory + " would overwrite the program " +
                         options.program);
}

// A reader that closes the pipe early (kestrin-run ... | head) ends the run the way it ends any
// command-line tool: by SIGPIPE, without a message, even when the parent left SIGPIPE ignored.
void endQuietlyOnAClosedPipe() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_DFL);
#endif
}

// ": No space left on device", or nothing when the system gave no reason.
std::string causeText(int error) {
    if (error == 0) return "";
    return ": " + std::generic_category().message(error);
}

// Whether everything written to a standard stream reached it. A full disk or /dev/full refuses
// the data only when the buffer is flushed, so this flushes first; errno then holds the reason.
bool streamFailed(std::ostream& stream, std::FILE* file) {
    stream.flush();
    const bool flushFailed = std::fflush(file) != 0;
    return flushFailed || stream.fail() || std::ferror(file);
}

// The last thing the runner does: a lost STATE line or lost narration must not pass for a
// successful run. The failure is told once, on the stream that still works; a closed pipe is not
// told at all.
int checkedExit(int status) {
    errno = 0;
    const bool outFailed = streamFailed(std::cout, stdout);
    const int outCause = errno;
    errno = 0;
    const bool errFailed = streamFailed(std::cerr, stderr);
    const int errCause = errno;
    if (!outFailed && !errFailed) return status;
    if (outCause == EPIPE || errCause == EPIPE) return EXIT_ERROR;
    if (outFailed && !errFailed)
        std::cerr << "kestrin-run: standard output could not be written" << causeText(outCause) << std::endl;
    else if (errFailed && !outFailed)
        std::cout << "kestrin-run: standard error could not be written" << causeText(errCause) << std::endl;
    return EXIT_ERROR;
}

void reportError(const std::string& text) {
    std::cout.flush();
    std::cerr << text << std::endl;
}

// The program as the editor would hand it over: read as text, its lines collected as the editor
// does. The editor's buffer cannot hold a NUL, so a text with one is refused, not cut short.
std::vector<std::string> editorLines(const std::string& path, Syntax syntax) {
    std::string text;
    try {
        text = readSourceText(path);
    } catch (const SourceFileError& error) {
        reportError(error.what());
        throw LoadError("Cannot open the file: " + path + " (" + error.cause() + ")");
    }
    if (const auto nul = nulByteError(text)) {
        reportError("Assembler Error: " + *nul);
        throw LoadError(*nul);
    }
    auto lines = collectEditorLines(text, syntax);
    if (lines.empty()) {
        reportError(std::string("Assembler Error: ") + NO_VALID_INSTRUCTIONS);
        throw LoadError(NO_VALID_INSTRUCTIONS);
    }
    return lines;
}

void writeListing(const Assembly& assembly, const std::string& path) {
    std::ofstream file(path, std::ios::binary);
    file << listingText(assembly) << "\n" << symbolTableText(assembly);
    file.flush();
    if (!file) {
        reportError("Error: cannot write the listing " + path);
        throw LoadError("cannot write the listing " + path);
    }
}

void loadMemoryFile(Memory& memory, const std::string& path) {
    try {
        memory.loadFromFile(path);
    } catch (const MemoryFileError& error) {
        std::cout.flush();
        std::cerr << "Error: cannot load the memory file " << path << " (" << error.what() << ")\n"
                  << error.cause() << std::endl;
        throw LoadError(error.what());
    }
}

// A CP/M program, read as it is (no larger than the memory between 0100H and the BDOS trap).
void loadCpmProgram(kestrin& simulator, const std::string& path) {
    std::string bytes;
    try {
        bytes = readFileBytes(path, cpm::MAX_PROGRAM_SIZE);
    } catch (const SourceFileError& error) {
        reportError(error.what());
        throw LoadError("Cannot open the file: " + path + " (" + error.cause() + ")");
    }
    cpm::load(simulator, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Assembles the program (or places the CP/M binary) and points pc at its start.
void loadProgram(kestrin& simulator, const Options& options) {
    constexpr std::uint16_t startAddress = 0;
    if (options.cpm) return loadCpmProgram(simulator, options.program);
    if (options.editor)
        simulator.loadProgramLines(editorLines(options.program, options.syntax), startAddress,
                                   options.syntax);
    else
        simulator.loadProgramFile(options.program, startAddress, options.syntax);
    if (options.listing) writeListing(simulator.loadedProgram(), *options.listing);
    simulator.setStart(simulator.loadedProgram().startAddress, MEMORY_FILE_NAME);
}

struct Outcome {
    std::uint64_t steps = 0;
    bool finished = false; // halted, or for a CP/M program jumped to 0000H
};

Outcome execute(kestrin& simulator, const Options& options) {
    if (options.cpm) {
        // What the program prints ends with a line feed, so that the lines after it stand alone.
        bool atLineStart = true;
        const cpm::Run run = cpm::run(simulator, options.maxSteps, [&](std::string_view text) {
            console::writeOut(text);
            if (!text.empty()) atLineStart = text.back() == '\n';
        });
        if (!atLineStart) console::writeOut("\n");
        return {run.steps, run.ended};
    }
    Outcome outcome;
    while (!simulator.isHalted() && outcome.steps < options.maxSteps) {
        simulator.executeNext();
        ++outcome.steps;
    }
    outcome.finished = simulator.isHalted();
    return outcome;
}

int run(const Options& options) {
    kestrin simulator;
    simulator.setNarration(!options.quiet);
    simulator.setRules(options.rules);
    simulator.insertData(MEMORY_FILE_NAME);
    try {
        if (options.loadMemory) loadMemoryFile(simulator.memory(), *options.loadMemory);
        loadProgram(simulator, options);
    } catch (const LoadError&) {
        return EXIT_ERROR; // the loader has written its messages
    }

    const auto [steps, halted] = execute(simulator, options);

    // A memory file asked for and not written fails the run, whatever the program did.
    const bool saved = !options.saveMemory || simulator.memory().saveToFile(*options.saveMemory);
    if (!halted) {
        std::cout.flush();
        std::cerr << "kestrin-run: stopped after the step limit of " << std::dec << options.maxSteps
                  << (options.maxSteps == 1 ? " instruction" : " instructions")
                  << (options.cpm ? " without ending" : " without reaching HLT") << std::endl;
    }
    if (options.cycles) std::cout << "CYCLES=" << std::to_string(simulator.tStates()) << std::endl;
    if (options.state) std::cout << stateLine(simulator, steps) << std::endl;
    if (!saved) return EXIT_ERROR;
    return halted ? EXIT_HALTED : EXIT_STEP_LIMIT;
}

} // namespace

int main(int argc, char** argv) {
    endQuietlyOnAClosedPipe();
    // Line by line on a terminal, in blocks into a file or a pipe; the bytes are the same.
    console::adaptToStreams();
    Options options;
    try {
        options = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
        refuseToOverwriteTheProgram(options);
    } catch (const UsageError& error) {
        std::cerr << "kestrin-run: " << error.what() << "\n" << USAGE;
        return checkedExit(EXIT_USAGE);
    }
    if (options.help || options.version) {
        std::cout << (options.help ? USAGE : "kestrin " KESTRIN_VERSION "\n");
        return checkedExit(EXIT_HALTED);
    }
    const int status = run(options); // the simulator's farewell line is written by now
    return checkedExit(status);
}
