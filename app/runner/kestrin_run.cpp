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

#include "app/control/state_line.h"
#include "app/runner/runner_board.h"
#include "app/runner/runner_inspection.h"
#include "app/runner/runner_options.h"
#include "asm/editor_lines.h"
#include "asm/intel_hex.h"
#include "asm/listing.h"
#include "asm/program_loader.h"
#include "asm/source_file.h"
#include "board/device_catalog.h"
#include "io/chips/intel8251.h"
#include "io/file_writer.h"
#include "io/same_file.h"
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

std::string hex4(std::uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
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
        {"--listing", options.listing}, {"--save-memory", options.saveMemory},
        {"--hex", options.hex},         {"--trace", options.trace},
        {"--record", options.record},   {"--port-log", options.portLog}};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile& output = outputs[i];
        if (!output.path) continue;
        for (const NamedFile& input : inputs)
            if (input.path && sameFile(*output.path, *input.path))
                throw UsageError(output.option + " " + excerpt(*output.path) + " would overwrite " +
                                 input.option + " " + excerpt(*input.path));
        for (std::size_t j = i + 1; j < outputs.size(); ++j)
            if (outputs[j].path && sameFile(*output.path, *outputs[j].path))
                throw UsageError(output.option + " " + excerpt(*output.path) + " and " + outputs[j].option +
                                 " " + excerpt(*outputs[j].path) + " name the same file");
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
    const StreamCheck out = checkStandardOutput();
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
        reportError("Error: cannot write " + what + " " + excerpt(path) + "\n" + error.cause());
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
        std::cerr << "Error: cannot load the memory file " << excerpt(path) << " (" << error.what() << ")\n"
                  << error.cause() << std::endl;
        throw LoadError(error.what());
    }
}

// A CP/M program, read as it is (no larger than the memory between 0100H and the BDOS trap).
// Returns its size.
std::size_t loadCpmProgram(kestrin& simulator, const std::string& path) {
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
        return bytes.size();
    } catch (const std::exception& error) {
        reportError("Error: cannot load " + excerpt(path) + "\n" + error.what());
        throw LoadError(error.what());
    }
}

// Each warning as an error is told: "Warning in line: ", the line, then "warning: " and the text.
void reportWarnings(const Assembly& assembly) {
    for (const AssemblyWarning& warning : assembly.warnings)
        reportError("Warning in line: " + warning.line + "\nwarning: " + warning.message);
}

// Assembles the program (or loads the image) and points pc at its start. A program that does not
// assemble still gets its listing, with the errors beside their lines.
void loadProgram(kestrin& simulator, const Options& options, const Kit* kit) {
    const std::uint16_t startAddress = programLoadAddress(options, kit);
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

Outcome executeCpm(kestrin& simulator, const Options& options, std::size_t programSize) {
    // What the program prints ends with a line feed, so that the lines after it stand alone.
    bool atLineStart = true;
    const cpm::Run run = cpm::run(simulator, programSize, options.maxSteps, [&](std::string_view text) {
        console::writeOut(text);
        if (!text.empty()) atLineStart = text.back() == '\n';
    });
    if (!atLineStart) console::writeOut("\n");
    Outcome outcome{run.steps, run.ended, std::nullopt};
    if (run.halted) outcome.failure = "halted at " + hex4(run.lastPc) + " without returning to CP/M";
    if (!run.astray.empty()) outcome.failure = run.astray + " without returning to CP/M";
    return outcome;
}

// cpmSize: the size of the CP/M program loaded, under --cpm.
Outcome execute(kestrin& simulator, const Options& options, std::size_t cpmSize, const Kit* kit) {
    if (options.cpm) return executeCpm(simulator, options, cpmSize);
    if (kit) {
        const KitRun run = runOnKit(simulator, *kit, options);
        return {run.steps, run.finished, std::nullopt};
    }
    Outcome outcome;
    outcome.steps = runToHalt(simulator, options.maxSteps, options.interrupts);
    outcome.finished = simulator.isHalted();
    return outcome;
}

// --serial: the 8251's line is standard input and output, a character at a time. Standard input
// is read when the program looks for a character, so a terminal waits for a line there.
void connectSerial(kestrin& simulator) {
    for (Device* device : simulator.devices().devices())
        if (auto* usart = dynamic_cast<Intel8251*>(device)) {
            usart->connect(
                [](std::uint8_t character) { std::cout.put(static_cast<char>(character)).flush(); },
                []() -> std::optional<std::uint8_t> {
                    const int character = std::cin.get();
                    if (character == std::char_traits<char>::eof()) return std::nullopt;
                    return static_cast<std::uint8_t>(character);
                });
            return;
        }
}

// The lab bench as the options wire it: the chips on the board, switches on input ports (which
// reach a chip's pins), the SID pin, RST n as the end, the RST that answers INTR.
void wireLabBench(kestrin& simulator, const Options& options) {
    for (const DeviceLine& chipLine : options.devices) {
        std::string error;
        if (!attachDevice(simulator, chipLine, error))
            throw UsageError("--device " + deviceLineText(chipLine) + ": " + error);
    }
    if (options.intrRst) simulator.setIntrRestart(*options.intrRst);
    if (options.serial) connectSerial(simulator);
    simulator.portActivity.setRecording(options.portLog.has_value());
    for (const auto& [port, value] : options.inputs)
        simulator.setInputPort(port, value);
    simulator.setSid(options.sid);
    simulator.setStopAtRestart(options.stopAtRst);
}

// --print-board: the board file as it is, to copy.
int printBoard(const Options& options) {
    std::string error;
    const std::optional<Board> board = findBoard(*options.board, error);
    if (!board) {
        std::cerr << "kestrin-run: --board: " << error << std::endl;
        return EXIT_ERROR;
    }
    std::cout << board->text;
    return EXIT_HALTED;
}

// The lab record's result: how the run ended.
std::string resultText(const kestrin& simulator, const RunInspector* inspector, bool halted,
                       std::uint64_t steps) {
    const std::string after =
        " after " + std::to_string(steps) + (steps == 1 ? " instruction." : " instructions.");
    if (inspector && inspector->hit())
        return "Stopped at the watchpoint: " + inspector->hit()->sentence() + after;
    if (inspector && inspector->teacher.endlessLoop()) return "Stopped in a loop that never ends" + after;
    if (halted) return "The program halted at " + hex4(static_cast<std::uint16_t>(simulator.pc - 1)) + after;
    return "The program did not halt: the step limit ended the run" + after;
}

int run(const Options& options) {
    kestrin simulator;
    // Narration that only the null device would get is not built: the same run, and no output lost.
    simulator.setNarration(!options.quiet && console::anyoneReads());
    simulator.setRules(options.rules);
    std::optional<Kit> kit;
    if (options.board && !(kit = fitRunnerBoard(simulator, options))) return EXIT_ERROR;
    wireLabBench(simulator, options);
    // A kit's monitor takes the program back at its stop RST: the run ends there.
    if (kit && !options.stopAtRst) simulator.setStopAtRestart(kit->board.stopRst);
    simulator.insertData(MEMORY_FILE_NAME);
    std::size_t cpmSize = 0;
    try {
        if (options.loadMemory) loadMemoryFile(simulator.memory(), *options.loadMemory);
        if (options.cpm)
            cpmSize = loadCpmProgram(simulator, options.program);
        else if (!options.program.empty())
            loadProgram(simulator, options, kit ? &*kit : nullptr);
    } catch (const LoadError&) {
        return EXIT_ERROR; // the loader has written its messages
    }
    if (kit && !options.program.empty()) kit->startProgram(simulator, simulator.pc);

    const std::unique_ptr<RunInspector> inspector =
        options.cpm ? nullptr : attachInspector(simulator, options);
    if (inspector && kit) inspector->teacher.setGivenAtStart(kit->givesStack());
    const Outcome outcome = execute(simulator, options, cpmSize, kit ? &*kit : nullptr);
    const std::uint64_t steps = outcome.steps;
    const bool halted = outcome.finished;
    const std::optional<int> inspected = inspector ? reportInspection(*inspector, options) : std::nullopt;

    // A memory file asked for and not written fails the run, whatever the program did.
    const bool saved = !options.saveMemory || simulator.memory().saveToFile(*options.saveMemory);
    if (outcome.failure) {
        std::cout.flush();
        std::cerr << "kestrin-run: " << *outcome.failure << std::endl;
    } else if (inspected && !inspector->hit()) {
        std::cout.flush();
        std::cerr << "kestrin-run: stopped at an endless loop after " << std::to_string(steps)
                  << (steps == 1 ? " instruction" : " instructions") << std::endl;
    } else if (!halted && !inspected) {
        std::cout.flush();
        std::cerr << "kestrin-run: stopped after the step limit of " << std::dec << options.maxSteps
                  << (options.maxSteps == 1 ? " instruction" : " instructions")
                  << (options.cpm ? " without ending" : " without reaching HLT") << std::endl;
    }
    const bool filesWritten =
        !inspector || writeInspectionFiles(*inspector, simulator, options, steps,
                                           resultText(simulator, inspector.get(), halted, steps));
    if (options.portLog) {
        try {
            writeOutputFile(portActivityCsv(simulator.portActivity.events()), *options.portLog,
                            "the port log");
        } catch (const LoadError&) {
            return EXIT_ERROR;
        }
    }
    if (options.ports) std::cout << portsLine(simulator.ports()) << std::endl;
    if (options.cycles) std::cout << "CYCLES=" << std::to_string(simulator.tStates()) << std::endl;
    if (kit && options.display) std::cout << kit->displayLine() << std::endl;
    if (options.state) std::cout << stateLine(simulator.values(), steps) << std::endl;
    if (!saved || !filesWritten) return EXIT_ERROR;
    if (inspected) return *inspected;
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
    if (options.printBoard) return checkedExit(printBoard(options));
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
