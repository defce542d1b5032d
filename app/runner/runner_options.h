#pragma once
// kestrin-run's command line: its options, their values checked, and the usage text.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "asm/program_image.h"
#include "asm/syntax.h"
#include "board/device_catalog.h"
#include "debug/teach.h"
#include "debug/watch.h"
#include "sim/kestrin.h"
#include "sim/lab_run.h"

extern const char* const USAGE;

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
    // A trainer kit: a built-in board or a board file (board/board_file.h).
    std::optional<std::string> board;
    bool printBoard = false;
    std::vector<std::string> keys; // the pad's keys, pressed one by one as the machine waits for one
    bool display = false;
    std::optional<std::uint16_t> loadAt;
    std::vector<Watchpoint> watchpoints;
    bool teach = false;
    std::vector<Lesson> teachOff;
    bool profile = false;
    std::optional<std::string> trace;
    std::optional<std::string> record;
    std::string aim;
    std::vector<DeviceLine> devices;     // --device, in the order given
    std::optional<std::string> portLog;  // --port-log FILE
    std::optional<std::uint8_t> intrRst; // --intr-rst N: the RST the board answers INTA with
    bool serial = false;                 // --serial: the 8251 on standard input and output
    std::string program;

    ProgramFormat programFormat() const { return format.value_or(formatByExtension(program)); }
};

// Bad usage: an unknown option, a value that does not fit, options that do not go together.
// what() says which; the runner adds the usage text and ends with status 64.
class UsageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The options in the arguments (without the program's own name); throws UsageError.
Options parseArguments(const std::vector<std::string>& arguments);
