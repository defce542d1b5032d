#include "app/runner/runner_options.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>
#include <string_view>

#include "board/kit.h"
#include "log/excerpt.h"
#include "sim/cpu.h"

namespace {

// The start of a value as a message repeats it, quoted: a 100 KB argument is not echoed whole.
std::string quoted(std::string_view text) {
    return "'" + excerpt(text) + "'";
}

// One of a few words: --syntax extended, --cpu intel.
template <typename Value> struct Word {
    std::string_view text;
    Value value;
};

template <typename Value, std::size_t N, typename Into>
bool chooseWord(const Word<Value> (&words)[N], std::string_view text, Into& into) {
    for (const Word<Value>& word : words)
        if (word.text == text) {
            into = word.value;
            return true;
        }
    return false;
}

constexpr Word<Syntax> SYNTAXES[] = {{"standard", Syntax::STANDARD}, {"extended", Syntax::EXTENDED}};
constexpr Word<NumberRadix> RADIXES[] = {{"10", NumberRadix::DECIMAL}, {"16", NumberRadix::HEXADECIMAL}};
constexpr Word<CpuRules> RULES[] = {{"kestrin", CpuRules::KESTRIN},
                                    {"intel", CpuRules::INTEL_8085},
                                    {"intel8080", CpuRules::INTEL_8080},
                                    {"intel-undocumented", CpuRules::INTEL_UNDOCUMENTED}};
constexpr Word<ProgramFormat> FORMATS[] = {
    {"asm", ProgramFormat::ASSEMBLY}, {"hex", ProgramFormat::INTEL_HEX}, {"bin", ProgramFormat::BINARY}};
constexpr Word<bool> LEVELS[] = {{"0", false}, {"1", true}};

bool on(bool& flag) {
    flag = true;
    return true;
}

bool path(std::optional<std::string>& into, std::string_view text) {
    into = std::string(text);
    return true;
}

// A whole decimal number that fits 64 bits.
bool wholeNumber(std::string_view text, std::uint64_t& into) {
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
    into = number;
    return true;
}

bool stepCount(std::string_view text, std::uint64_t& into) {
    if (wholeNumber(text, into)) return true;
    std::uint64_t tooMany = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), tooMany).ec == std::errc::result_out_of_range)
        throw UsageError("--max-steps is at most 18446744073709551615, not " + excerpt(text));
    return false;
}

// Two hexadecimal digits, "3F".
std::optional<std::uint8_t> hexByte(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.size() != 2 || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// LINE@T: an interrupt line by name and the T-state at which it goes high.
bool scheduledInterrupt(std::string_view text, std::vector<ScheduledInterrupt>& into) {
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) return false;
    const auto line = interruptLineNamed(text.substr(0, at));
    std::uint64_t tState = 0;
    if (!line || !wholeNumber(text.substr(at + 1), tState)) return false;
    into.push_back({*line, tState});
    return true;
}

// PORT=VALUE, two hexadecimal digits each.
bool portInput(std::string_view text, std::vector<std::pair<std::uint8_t, std::uint8_t>>& into) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return false;
    const auto port = hexByte(text.substr(0, equals));
    const auto value = hexByte(text.substr(equals + 1));
    if (!port || !value) return false;
    into.emplace_back(*port, *value);
    return true;
}

bool watchpoint(std::string_view text, std::vector<Watchpoint>& into) {
    const ParsedWatchpoint parsed = parseWatchpoint(text);
    if (!parsed.watchpoint) throw UsageError("--watch " + quoted(text) + " " + parsed.error);
    into.push_back(*parsed.watchpoint);
    return true;
}

bool lessonOff(std::string_view text, std::vector<Lesson>& into) {
    const std::optional<Lesson> lesson = lessonNamed(text);
    if (!lesson) return false;
    into.push_back(*lesson);
    return true;
}

bool text(std::string& into, std::string_view value) {
    into = std::string(value);
    return true;
}

bool restartNumber(std::string_view text, std::optional<std::uint8_t>& into) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '7') return false;
    into = static_cast<std::uint8_t>(text[0] - '0');
    return true;
}

// "7 NEXT 2": the pad's keys by name, separated by spaces.
bool padKeyWords(std::string_view text, std::vector<std::string>& into) {
    std::istringstream words{std::string(text)};
    for (std::string word; words >> word;) {
        if (!padKeyNamed(word)) return false;
        into.push_back(word);
    }
    return true;
}

// Hexadecimal, with or without a trailing H: 2000, 4200H.
bool loadAddress(std::string_view text, std::optional<std::uint16_t>& into) {
    if (!text.empty() && (text.back() == 'H' || text.back() == 'h')) text.remove_suffix(1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || text.size() > 4 || error != std::errc() || end != text.data() + text.size())
        return false;
    into = static_cast<std::uint16_t>(value);
    return true;
}

// KIND@ADDRESS[,option=value...], read here; built on a trial board once all are read.
bool deviceOption(std::string_view text, std::vector<DeviceLine>& into) {
    std::string error;
    auto chipLine = parseDeviceLine(text, error);
    if (!chipLine) throw UsageError("--device " + excerpt(text) + ": " + error);
    into.push_back(std::move(*chipLine));
    return true;
}

// The chips are built on a trial board in their order, so that a kind, an option or a wire the
// catalog cannot make is bad usage, told before anything runs.
void tryDevices(const std::vector<DeviceLine>& devices) {
    Cpu trial;
    for (const DeviceLine& chipLine : devices) {
        std::string error;
        if (!attachDevice(trial, chipLine, error))
            throw UsageError("--device " + deviceLineText(chipLine) + ": " + error);
    }
}

// One option of the command line: its name, the name of its value in the usage text (none for a
// switch), what a value must be (said when it is not), and what it sets. The handler answers
// false for a value that does not fit.
struct OptionRow {
    std::string_view name;
    std::string_view argument;
    std::string_view expected;
    bool (*apply)(Options& options, std::string_view value);
};

// In the order of the usage text.
constexpr OptionRow OPTIONS[] = {
    {"--editor", "", "", [](Options& o, std::string_view) { return on(o.editor); }},
    {"--syntax", "S", "is standard or extended",
     [](Options& o, std::string_view v) { return chooseWord(SYNTAXES, v, o.syntax); }},
    {"--listing", "FILE", "", [](Options& o, std::string_view v) { return path(o.listing, v); }},
    {"--radix", "R", "is 10 or 16",
     [](Options& o, std::string_view v) { return chooseWord(RADIXES, v, o.radix); }},
    {"--warnings", "", "", [](Options& o, std::string_view) { return on(o.warnings); }},
    {"--format", "F", "is hex, bin or asm",
     [](Options& o, std::string_view v) { return chooseWord(FORMATS, v, o.format); }},
    {"--hex", "FILE", "", [](Options& o, std::string_view v) { return path(o.hex, v); }},
    {"--quiet", "", "", [](Options& o, std::string_view) { return on(o.quiet); }},
    {"--cpu", "RULES", "needs kestrin, intel, intel8080 or intel-undocumented",
     [](Options& o, std::string_view v) { return chooseWord(RULES, v, o.rules); }},
    {"--cpm", "", "", [](Options& o, std::string_view) { return on(o.cpm); }},
    {"--max-steps", "N", "needs a whole number of instructions",
     [](Options& o, std::string_view v) { return stepCount(v, o.maxSteps); }},
    {"--state", "", "", [](Options& o, std::string_view) { return on(o.state); }},
    {"--cycles", "", "", [](Options& o, std::string_view) { return on(o.cycles); }},
    {"--load-memory", "FILE", "", [](Options& o, std::string_view v) { return path(o.loadMemory, v); }},
    {"--save-memory", "FILE", "", [](Options& o, std::string_view v) { return path(o.saveMemory, v); }},
    {"--interrupt", "LINE@T", "takes LINE@T (LINE trap, 7.5, 6.5, 5.5 or intr, T a T-state count)",
     [](Options& o, std::string_view v) { return scheduledInterrupt(v, o.interrupts); }},
    {"--in", "PORT=VALUE", "takes PORT=VALUE in two hexadecimal digits each (--in 81=3F)",
     [](Options& o, std::string_view v) { return portInput(v, o.inputs); }},
    {"--ports", "", "", [](Options& o, std::string_view) { return on(o.ports); }},
    {"--sid", "0|1", "is 0 or 1",
     [](Options& o, std::string_view v) { return chooseWord(LEVELS, v, o.sid); }},
    {"--stop-at-rst", "N", "takes a restart number from 0 to 7",
     [](Options& o, std::string_view v) { return restartNumber(v, o.stopAtRst); }},
    {"--board", "NAME|FILE", "", [](Options& o, std::string_view v) { return path(o.board, v); }},
    {"--print-board", "", "", [](Options& o, std::string_view) { return on(o.printBoard); }},
    {"--keys", "KEYS", "takes the pad's keys: 0-F NEXT EXEC GO SUBST EXREG STEP RESET VECT",
     [](Options& o, std::string_view v) { return padKeyWords(v, o.keys); }},
    {"--display", "", "", [](Options& o, std::string_view) { return on(o.display); }},
    {"--load-at", "ADDRESS", "takes a hexadecimal address, 0000-FFFF",
     [](Options& o, std::string_view v) { return loadAddress(v, o.loadAt); }},
    {"--watch", "KIND:WHAT", "", [](Options& o, std::string_view v) { return watchpoint(v, o.watchpoints); }},
    {"--teach", "", "", [](Options& o, std::string_view) { return on(o.teach); }},
    {"--teach-off", "NAME",
     "names a warning: run-off-end, write-into-code, stack-mismatch, sp-not-set, mid-instruction, "
     "endless-loop or unset-flag",
     [](Options& o, std::string_view v) { return lessonOff(v, o.teachOff); }},
    {"--profile", "", "", [](Options& o, std::string_view) { return on(o.profile); }},
    {"--trace", "FILE", "", [](Options& o, std::string_view v) { return path(o.trace, v); }},
    {"--record", "FILE", "", [](Options& o, std::string_view v) { return path(o.record, v); }},
    {"--aim", "TEXT", "", [](Options& o, std::string_view v) { return text(o.aim, v); }},
    {"--device", "DEVICE", "", [](Options& o, std::string_view v) { return deviceOption(v, o.devices); }},
    {"--port-log", "FILE", "", [](Options& o, std::string_view v) { return path(o.portLog, v); }},
    {"--intr-rst", "N", "takes a restart number from 0 to 7",
     [](Options& o, std::string_view v) { return restartNumber(v, o.intrRst); }},
    {"--serial", "", "", [](Options& o, std::string_view) { return on(o.serial); }},
    {"--help", "", "", [](Options& o, std::string_view) { return on(o.help); }},
    {"-h", "", "", [](Options& o, std::string_view) { return on(o.help); }},
    {"--version", "", "", [](Options& o, std::string_view) { return on(o.version); }},
};

const OptionRow* optionNamed(std::string_view name) {
    for (const OptionRow& row : OPTIONS)
        if (row.name == name) return &row;
    return nullptr;
}

// The names of the options given, for the checks of what goes together.
using GivenOptions = std::set<std::string_view>;

// A board is a kit with an Intel 8085: the options of the pad and display need one, and another
// processor's rules or a CP/M run do not go with one.
void refuseKitOptionsThatCannotAct(Options& options, const GivenOptions& given) {
    if (!options.board) {
        for (const char* option : {"--print-board", "--keys", "--display"})
            if (given.count(option) != 0) throw UsageError(std::string(option) + " needs --board");
        return;
    }
    if (given.count("--cpu") != 0 && !isIntel8085Chip(options.rules))
        throw UsageError("--board runs an Intel 8085 kit: --cpu can only be intel or intel-undocumented");
    if (options.cpm) throw UsageError("--cpm and --board do not go together: a kit has no CP/M");
    if (given.count("--cpu") == 0) options.rules = CpuRules::INTEL_8085;
}

// Options that would be read and then have no effect are refused, so that a grader's typo or a
// wrong assumption about the machine is told instead of passing silently.
void refuseOptionsThatCannotAct(Options& options, const GivenOptions& given) {
    if (options.cpm && (options.editor || options.listing || options.syntax != Syntax::STANDARD ||
                        options.radix != NumberRadix::DECIMAL || options.warnings))
        throw UsageError("--cpm runs machine code: --editor, --syntax, --radix, --warnings and --listing "
                         "do not apply");
    if (options.cpm && (options.format || options.hex))
        throw UsageError("--cpm loads a .COM file at 0100H: --format and --hex do not apply");
    const bool image = options.programFormat() != ProgramFormat::ASSEMBLY;
    if (image &&
        (options.editor || options.syntax != Syntax::STANDARD || options.radix != NumberRadix::DECIMAL))
        throw UsageError("--editor, --syntax and --radix read assembly source, and " +
                         excerpt(options.program) + " is an image");
    if (image && options.warnings)
        throw UsageError("--warnings are the assembler's, and " + excerpt(options.program) + " is an image");
    refuseKitOptionsThatCannotAct(options, given);
    if (!options.devices.empty() && options.cpm)
        throw UsageError("--cpm runs a CP/M program without a board: --device does not apply");
    if (options.serial && std::none_of(options.devices.begin(), options.devices.end(),
                                       [](const DeviceLine& each) { return each.kind == "8251"; }))
        throw UsageError("--serial connects an 8251: add one with --device 8251@ADDRESS");
    if (!options.interrupts.empty() && !isIntel8085Chip(options.rules))
        throw UsageError("--interrupt needs --cpu intel: only the Intel 8085 has interrupt lines");
    if (given.count("--sid") != 0 && !isIntel8085Chip(options.rules))
        throw UsageError("--sid needs --cpu intel: only the Intel 8085 has the SID pin that RIM reads");
    // A CP/M program succeeds only by jumping to 0000H: a stop at RST would be a halt, which CP/M
    // counts as a failure, and the CP/M run raises no interrupt lines.
    if (options.cpm &&
        (!options.watchpoints.empty() || options.teach || options.profile || options.trace || options.record))
        throw UsageError("--cpm runs a CP/M binary: --watch, --teach, --profile, --trace and --record do not "
                         "apply");
    if (!options.teachOff.empty() && !options.teach) throw UsageError("--teach-off needs --teach");
    if (given.count("--aim") != 0 && !options.record) throw UsageError("--aim needs --record");
    if (options.cpm && (!options.interrupts.empty() || options.stopAtRst))
        throw UsageError(
            "--cpm ends when the program jumps to 0000H: --interrupt and --stop-at-rst do not apply");
}

} // namespace

Options parseArguments(const std::vector<std::string>& arguments) {
    Options options;
    GivenOptions given;
    bool havePrograms = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            if (havePrograms) throw UsageError("only one PROGRAM may be given");
            options.program = argument;
            havePrograms = true;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionRow* option = optionNamed(argument);
        if (option == nullptr) throw UsageError("unknown option " + excerpt(argument));
        std::string_view value;
        if (!option->argument.empty()) {
            if (i + 1 >= arguments.size()) throw UsageError(argument + " needs a value");
            value = arguments[++i];
        }
        if (!option->apply(options, value))
            throw UsageError(argument + " " + std::string(option->expected) + ", not " + quoted(value));
        given.insert(option->name);
    }
    // A kit runs its monitor without a program, from RESET.
    if (!havePrograms && !options.help && !options.version && !options.board)
        throw UsageError("no PROGRAM given");
    // The chips are the Intel 8085's: its interrupt inputs and its bus.
    tryDevices(options.devices);
    if (!options.devices.empty()) {
        if (given.count("--cpu") != 0 && !isIntel8085Chip(options.rules))
            throw UsageError(
                "--device puts a chip on an Intel 8085's board: --cpu must be intel or intel-undocumented");
        if (given.count("--cpu") == 0) options.rules = CpuRules::INTEL_8085;
    }
    refuseOptionsThatCannotAct(options, given);
    return options;
}
