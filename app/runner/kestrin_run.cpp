// kestrin-run: assembles an 8085 program at address 0 and runs it to HLT without a window. It
// drives the same simulator operations as the window, so its narration is the window's narration.
#include <cerrno>
#include <charconv>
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

#include "app/control/state_line.h"
#include "asm/editor_lines.h"
#include "asm/intel_hex.h"
#include "asm/listing.h"
#include "asm/program_loader.h"
#include "asm/source_file.h"
#include "io/file_writer.h"
#include "log/console_log.h"
#include "log/excerpt.h"
#include "log/stream_check.h"
#include "sim/cpm.h"
#include "sim/kestrin.h"
#include "sim/lab_run.h"

namespace {

constexpr int EXIT_HALTED = 0;
constexpr int EXIT_ERROR = 1; // a load or assembly error, or a memory file that was not saved
constexpr int EXIT_STEP_LIMIT = 2;
constexpr int EXIT_USAGE = 64;

constexpr const char* MEMORY_FILE_NAME = "memory.csv";

constexpr const char* USAGE =
    "Usage: kestrin-run [--editor] [--syntax standard|extended] [--listing FILE] [--max-steps N] [--state]\n"
    "                   [--cycles] [--load-memory FILE] [--save-memory FILE] [--quiet]\n"
    "                   [--cpu RULES] [--cpm] [--radix 10|16] [--warnings] [--format hex|bin|asm]\n"
    "                   [--hex FILE] [--interrupt LINE@T] [--in PORT=VALUE] [--ports] [--sid 0|1]\n"
    "                   [--stop-at-rst N] PROGRAM\n"
    "Assembles the 8085 program PROGRAM at address 0 (or where its ORG says) and runs it until HLT,\n"
    "narrating every step.\n"
    "\n"
    "  --editor            read PROGRAM as code-editor text (trimmed, upper-cased, comment lines dropped)\n"
    "  --syntax S          standard (the default: Kestrin's own syntax) or extended (labels before\n"
    "                      instructions, any letter case, ORG DB DW DS EQU SET END, $ and expressions;\n"
    "                      the first ORG or END label sets where the run starts)\n"
    "  --listing FILE      write the listing (address, bytes, source, errors and warnings) and the\n"
    "                      symbol table to FILE\n"
    "  --radix R           10 (the default) or 16: how numbers without a suffix read (5000 or 5000H)\n"
    "  --warnings          print the assembler's warnings (LDA 5000 is decimal 1388H) on standard error\n"
    "  --format F          how to read PROGRAM: asm (source), hex (Intel HEX) or bin (a binary loaded at\n"
    "                      0000H); by default .hex and .ihx are hex, .bin is bin, anything else asm.\n"
    "                      An image runs from the first address it loads\n"
    "  --hex FILE          write the program in memory as Intel HEX to FILE before running it\n"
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
    "  --interrupt LINE@T  (with --cpu intel) raise the interrupt line LINE (trap, 7.5, 6.5 or 5.5) when\n"
    "                      the T-state count reaches T; it stays high until taken. Repeatable\n"
    "  --in PORT=VALUE     IN from PORT reads VALUE (two hex digits each, e.g. --in 81=3F). Repeatable\n"
    "  --ports             print every port OUT wrote with its last value, as one PORTS line\n"
    "  --sid 0|1           the level of the SID pin that RIM reads (with --cpu intel)\n"
    "  --stop-at-rst N     RST N (0-7) ends the run like HLT, as a lab kit's monitor does\n"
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
    NumberRadix radix = NumberRadix::DECIMAL;
    bool warnings = false;
    std::optional<std::string> listing;
    bool quiet = false;
    CpuRules rules = CpuRules::KESTRIN;
    std::uint64_t maxSteps = 1000000;
    std::vector<ScheduledInterrupt> interrupts;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> inputs; // port, value
    bool ports = false;
    bool sid = false;
    std::optional<std::uint8_t> stopAtRst;
    std::optional<std::string> loadMemory;
    std::optional<std::string> saveMemory;
    std::optional<ProgramFormat> format; // by the program's extension when not given
    std::optional<std::string> hex;
    std::string program;

    ProgramFormat programFormat() const { return format.value_or(formatByExtension(program)); }
};

std::string hex4(std::uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

class UsageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::uint64_t parseStepCount(const std::string& text) {
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error == std::errc::result_out_of_range)
        throw UsageError("--max-steps is at most 18446744073709551615, not " + excerpt(text));
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw UsageError("--max-steps needs a whole number of instructions, not '" + excerpt(text) + "'");
    return count;
}

Syntax parseSyntax(const std::string& text) {
    if (text == "standard") return Syntax::STANDARD;
    if (text == "extended") return Syntax::EXTENDED;
    throw UsageError("--syntax is standard or extended, not '" + excerpt(text) + "'");
}

NumberRadix parseRadix(const std::string& text) {
    if (text == "10") return NumberRadix::DECIMAL;
    if (text == "16") return NumberRadix::HEXADECIMAL;
    throw UsageError("--radix is 10 or 16, not '" + text + "'");
}

CpuRules parseRules(const std::string& text) {
    if (text == "kestrin") return CpuRules::KESTRIN;
    if (text == "intel") return CpuRules::INTEL_8085;
    if (text == "intel8080") return CpuRules::INTEL_8080;
    throw UsageError("--cpu needs kestrin, intel or intel8080, not '" + excerpt(text) + "'");
}

ProgramFormat parseFormat(const std::string& text) {
    if (text == "asm") return ProgramFormat::ASSEMBLY;
    if (text == "hex") return ProgramFormat::INTEL_HEX;
    if (text == "bin") return ProgramFormat::BINARY;
    throw UsageError("--format is hex, bin or asm, not '" + excerpt(text) + "'");
}

// Two hexadecimal digits, "3F".
std::optional<std::uint8_t> hexByte(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.size() != 2 || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

ScheduledInterrupt parseInterrupt(const std::string& text) {
    const std::size_t at = text.find('@');
    const auto line = interruptLineNamed(std::string_view(text).substr(0, at));
    std::uint64_t tState = 0;
    if (line && at != std::string::npos) {
        const char* first = text.data() + at + 1;
        const char* last = text.data() + text.size();
        const auto [end, error] = std::from_chars(first, last, tState);
        if (first != last && error == std::errc() && end == last) return {*line, tState};
    }
    throw UsageError("--interrupt takes LINE@T (LINE trap, 7.5, 6.5 or 5.5, T a T-state count), not '" +
                     excerpt(text) + "'");
}

std::pair<std::uint8_t, std::uint8_t> parseInput(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) {
        const auto port = hexByte(std::string_view(text).substr(0, equals));
        const auto value = hexByte(std::string_view(text).substr(equals + 1));
        if (port && value) return {*port, *value};
    }
    throw UsageError("--in takes PORT=VALUE in two hexadecimal digits each (--in 81=3F), not '" +
                     excerpt(text) + "'");
}

bool parseSid(const std::string& text) {
    if (text == "0" || text == "1") return text == "1";
    throw UsageError("--sid is 0 or 1, not '" + excerpt(text) + "'");
}

std::uint8_t parseRestart(const std::string& text) {
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '7') return static_cast<std::uint8_t>(text[0] - '0');
    throw UsageError("--stop-at-rst takes a restart number from 0 to 7, not '" + excerpt(text) + "'");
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
        } else if (argument == "--radix") {
            options.radix = parseRadix(value());
        } else if (argument == "--warnings") {
            options.warnings = true;
        } else if (argument == "--listing") {
            options.listing = value();
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--cpu") {
            options.rules = parseRules(value());
        } else if (argument == "--max-steps") {
            options.maxSteps = parseStepCount(value());
        } else if (argument == "--interrupt") {
            options.interrupts.push_back(parseInterrupt(value()));
        } else if (argument == "--in") {
            options.inputs.push_back(parseInput(value()));
        } else if (argument == "--ports") {
            options.ports = true;
        } else if (argument == "--sid") {
            options.sid = parseSid(value());
        } else if (argument == "--stop-at-rst") {
            options.stopAtRst = parseRestart(value());
        } else if (argument == "--load-memory") {
            options.loadMemory = value();
        } else if (argument == "--save-memory") {
            options.saveMemory = value();
        } else if (argument == "--format") {
            options.format = parseFormat(value());
        } else if (argument == "--hex") {
            options.hex = value();
        } else {
            throw UsageError("unknown option " + excerpt(argument));
        }
    }
    if (!havePrograms && !options.help && !options.version) throw UsageError("no PROGRAM given");
    if (options.cpm && (options.editor || options.listing || options.syntax != Syntax::STANDARD ||
                        options.radix != NumberRadix::DECIMAL || options.warnings))
        throw UsageError(
            "--cpm runs machine code: --editor, --syntax, --radix, --warnings and --listing do not apply");
    if (options.cpm && (options.format || options.hex))
        throw UsageError("--cpm loads a .COM file at 0100H: --format and --hex do not apply");
    if (options.programFormat() != ProgramFormat::ASSEMBLY &&
        (options.editor || options.syntax != Syntax::STANDARD || options.radix != NumberRadix::DECIMAL))
        throw UsageError("--editor, --syntax and --radix read assembly source, and " + options.program +
                         " is an image");
    if (!options.interrupts.empty() && options.rules != CpuRules::INTEL_8085)
        throw UsageError("--interrupt needs --cpu intel: only the Intel 8085 has interrupt lines");
    return options;
}

// Whether two paths lead to the same file: the same path, a link to it, a hard link, or (for
// files not yet made) the same place once "." and ".." are resolved.
bool sameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code failed;
    if (a == b || fs::equivalent(utf8Path(a), utf8Path(b), failed)) return true;
    const auto whereA = fs::weakly_canonical(fs::absolute(utf8Path(a), failed), failed);
    if (failed) return false;
    const auto whereB = fs::weakly_canonical(fs::absolute(utf8Path(b), failed), failed);
    return !failed && whereA == whereB;
}

// The files the run writes must be neither a file it reads nor each other: writing the listing
// over the student's program, or two outputs into one file, loses one of them.
void refuseToOverwriteInputs(const Options& options) {
    struct NamedFile {
        std::string option;
        std::optional<std::string> path;
    };
    const std::vector<NamedFile> inputs = {{"the program", options.program},
                                           {"the memory file of --load-memory", options.loadMemory}};
    const std::vector<NamedFile> outputs = {
        {"--listing", options.listing}, {"--save-memory", options.saveMemory}, {"--hex", options.hex}};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile& output = outputs[i];
        if (!output.path) continue;
        for (const NamedFile& input : inputs)
            if (input.path && sameFile(*output.path, *input.path))
                throw UsageError(output.option + " " + *output.path + " would overwrite " + input.option +
                                 " " + *input.path);
        for (std::size_t j = i + 1; j < outputs.size(); ++j)
            if (outputs[j].path && sameFile(*output.path, *outputs[j].path))
                throw UsageError(output.option + " " + *output.path + " and " + outputs[j].option + " " +
                                 *outputs[j].path + " name the same file");
    }
}

// A reader that closes the pipe early (kestrin-run ... | head) ends the run the way it ends any
// command-line tool: by SIGPIPE, without a message, even when the parent left SIGPIPE ignored.
void endQuietlyOnAClosedPipe() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_DFL);
#endif
}

// The last thing the runner does: a lost STATE line or lost narration must not pass for a
// successful run. The failure is told once, on the stream that still works; a closed pipe is not
// told at all.
int checkedExit(int status) {
    const StreamCheck out = checkStream(std::cout, stdout);
    const StreamCheck err = checkStream(std::cerr, stderr);
    if (!out.failed && !err.failed) return status;
    if (out.cause == EPIPE || err.cause == EPIPE) return EXIT_ERROR;
    if (out.failed && !err.failed)
        std::cerr << "kestrin-run: standard output could not be written" << causeText(out.cause) << std::endl;
    else if (err.failed && !out.failed)
        std::cout << "kestrin-run: standard error could not be written" << causeText(err.cause) << std::endl;
    return EXIT_ERROR;
}

void reportError(const std::string& text) {
    std::cout.flush();
    std::cerr << text << std::endl;
}

// The program as the editor would hand it over: read as text, its lines collected as the editor
// does. The editor's buffer cannot hold a NUL, so a text with one is refused, not cut short.
NumberedLines editorLines(const std::string& path, Syntax syntax) {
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
    NumberedLines lines = collectNumberedEditorLines(text, syntax);
    if (lines.lines.empty()) {
        reportError(std::string("Assembler Error: ") + NO_VALID_INSTRUCTIONS);
        throw LoadError(NO_VALID_INSTRUCTIONS);
    }
    return lines;
}

// what names the file in the error: "the listing", "the Intel HEX file".
void writeOutputFile(const std::string& text, const std::string& path, const std::string& what) {
    try {
        writeFileAtomically(path, text);
    } catch (const FileWriteError& error) {
        reportError("Error: cannot write " + what + " " + path + "\n" + error.cause());
        throw LoadError("cannot write " + what + " " + path);
    }
}

void writeListing(const Assembly& assembly, const std::string& path) {
    writeOutputFile(listingText(assembly) + "\n" + symbolTableText(assembly), path, "the listing");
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
        const bool tooLarge = error.cause() == std::make_error_code(std::errc::file_too_large).message();
        reportError(error.what() + (tooLarge ? std::string("\n") + cpm::SIZE_LIMIT : std::string()));
        throw LoadError("Cannot open the file: " + path + " (" + error.cause() + ")");
    }
    try {
        cpm::load(simulator, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    } catch (const std::exception& error) {
        reportError("Error: cannot load " + path + "\n" + error.what());
        throw LoadError(error.what());
    }
}

// Each warning as an error is told: "Warning in line: ", the line, then "warning: " and the text.
void reportWarnings(const Assembly& assembly) {
    for (const AssemblyWarning& warning : assembly.warnings)
        reportError("Warning in line: " + warning.line + "\nwarning: " + warning.message);
}

// Assembles the program (or places the CP/M binary) and points pc at its start. A program that
// does not assemble still gets its listing, with the errors beside their lines.
void loadProgram(kestrin& simulator, const Options& options) {
    constexpr std::uint16_t startAddress = 0;
    if (options.cpm) return loadCpmProgram(simulator, options.program);
    try {
        if (const ProgramFormat format = options.programFormat(); format != ProgramFormat::ASSEMBLY)
            simulator.loadProgramImage(options.program, format);
        else if (options.editor) {
            NumberedLines source = editorLines(options.program, options.syntax);
            simulator.loadProgramLines(std::move(source.lines), startAddress, options.syntax, options.radix,
                                       std::move(source.numbers));
        } else
            simulator.loadProgramFile(options.program, startAddress, options.syntax, options.radix);
    } catch (const LoadError& error) {
        if (options.listing && error.assembly()) writeListing(*error.assembly(), *options.listing);
        throw;
    }
    const Assembly& program = simulator.loadedProgram();
    if (options.warnings) reportWarnings(program);
    if (options.listing) writeListing(program, *options.listing);
    if (options.hex)
        writeOutputFile(writeIntelHex(program.bytes, program.startAddress), *options.hex,
                        "the Intel HEX file");
    simulator.setStart(program.startAddress, MEMORY_FILE_NAME);
}

struct Outcome {
    std::uint64_t steps = 0;
    bool finished = false; // halted, or for a CP/M program jumped to 0000H
    // Why the run failed although it stopped by itself (a CP/M program that halted).
    std::optional<std::string> failure;
};

Outcome executeCpm(kestrin& simulator, const Options& options) {
    // What the program prints ends with a line feed, so that the lines after it stand alone.
    bool atLineStart = true;
    const cpm::Run run = cpm::run(simulator, options.maxSteps, [&](std::string_view text) {
        console::writeOut(text);
        if (!text.empty()) atLineStart = text.back() == '\n';
    });
    if (!atLineStart) console::writeOut("\n");
    Outcome outcome{run.steps, run.ended, std::nullopt};
    if (run.halted) outcome.failure = "halted at " + hex4(run.lastPc) + " without returning to CP/M";
    return outcome;
}

Outcome execute(kestrin& simulator, const Options& options) {
    if (options.cpm) return executeCpm(simulator, options);
    Outcome outcome;
    outcome.steps = runToHalt(simulator, options.maxSteps, options.interrupts);
    outcome.finished = simulator.isHalted();
    return outcome;
}

// The lab bench as the options wire it: switches on input ports, the SID pin, RST n as the end.
void wireLabBench(kestrin& simulator, const Options& options) {
    for (const auto& [port, value] : options.inputs)
        simulator.ports.inputs[port] = value;
    simulator.interrupts.sid = options.sid;
    simulator.stopAtRestart = options.stopAtRst;
}

int run(const Options& options) {
    kestrin simulator;
    simulator.setNarration(!options.quiet);
    simulator.setRules(options.rules);
    wireLabBench(simulator, options);
    simulator.insertData(MEMORY_FILE_NAME);
    try {
        if (options.loadMemory) loadMemoryFile(simulator.memory(), *options.loadMemory);
        loadProgram(simulator, options);
    } catch (const LoadError&) {
        return EXIT_ERROR; // the loader has written its messages
    }

    const Outcome outcome = execute(simulator, options);
    const std::uint64_t steps = outcome.steps;
    const bool halted = outcome.finished;

    // A memory file asked for and not written fails the run, whatever the program did.
    const bool saved = !options.saveMemory || simulator.memory().saveToFile(*options.saveMemory);
    if (outcome.failure) {
        std::cout.flush();
        std::cerr << "kestrin-run: " << *outcome.failure << std::endl;
    } else if (!halted) {
        std::cout.flush();
        std::cerr << "kestrin-run: stopped after the step limit of " << std::dec << options.maxSteps
                  << (options.maxSteps == 1 ? " instruction" : " instructions")
                  << (options.cpm ? " without ending" : " without reaching HLT") << std::endl;
    }
    if (options.ports) std::cout << portsLine(simulator.ports) << std::endl;
    if (options.cycles) std::cout << "CYCLES=" << std::to_string(simulator.tStates()) << std::endl;
    if (options.state) std::cout << stateLine(simulator.values(), steps) << std::endl;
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
        refuseToOverwriteInputs(options);
    } catch (const UsageError& error) {
        std::cerr << "kestrin-run: " << error.what() << "\n" << USAGE;
        return checkedExit(EXIT_USAGE);
    }
    if (options.help || options.version) {
        std::cout << (options.help ? USAGE : "kestrin " KESTRIN_VERSION "\n");
        return checkedExit(EXIT_HALTED);
    }
    try {
        const int status = run(options); // the simulator's farewell line is written by now
        return checkedExit(status);
    } catch (const std::bad_alloc&) {
        // A grader's memory limit (ulimit -v) reached: an error like any other, not an abort.
        std::cout.flush();
        std::cerr << "kestrin-run: out of memory ("
                  << std::make_error_code(std::errc::not_enough_memory).message() << ")" << std::endl;
        return checkedExit(EXIT_ERROR);
    }
}
