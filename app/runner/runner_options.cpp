#include "app/runner/runner_options.h"

#include <charconv>
#include <string_view>

#include "log/excerpt.h"

const char* const USAGE =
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

namespace {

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

} // namespace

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
