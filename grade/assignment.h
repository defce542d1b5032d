#pragma once
// An assignment as an instructor writes it (grade/assignment_file.h reads it from TOML): the task,
// how programs are assembled and run, constraints on the code, and the cases a submission is graded
// on, each with the machine it starts from and what must hold when it ends.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "asm/syntax.h"
#include "debug/teach.h"
#include "sim/cpu.h"
#include "sim/interrupts.h"

struct MemoryBytes {
    std::uint16_t address = 0;
    std::vector<std::uint8_t> bytes;
};

// An input port's values, one per IN in turn; the last one stays once the list is used up, as a
// switch stays where it was last set.
struct PortInputs {
    std::uint8_t port = 0;
    std::vector<std::uint8_t> values;
};

// One OUT the program must make, in order among all its OUTs, optionally within a window of
// T-states (counted from the start of the case).
struct ExpectedOutput {
    std::uint8_t port = 0;
    std::uint8_t value = 0;
    std::optional<std::uint64_t> after;
    std::optional<std::uint64_t> before;
};

struct TimedInterrupt {
    InterruptLine line = InterruptLine::TRAP;
    std::uint64_t atTState = 0;
};

// Register names as the 8085 has them: A B C D E H L, the pairs BC DE HL, and SP, PC.
using RegisterSettings = std::map<std::string, std::uint16_t>;
// Flag names: S Z AC P CY, each 0 or 1.
using FlagSettings = std::map<std::string, bool>;

struct CaseSetup {
    RegisterSettings registers;
    FlagSettings flags;
    std::vector<MemoryBytes> memory;
    std::vector<PortInputs> inputs;
    std::vector<TimedInterrupt> interrupts;
    std::optional<bool> sid;
};

// How the program must end: at HLT (with nothing left to wake it), at RST n returning to a kit's
// monitor, or either of HLT and RST 1.
struct ExpectedEnd {
    enum class Kind { HALT, RESTART, ANY };
    Kind kind = Kind::HALT;
    std::uint8_t restart = 1;
};

struct CaseExpectation {
    RegisterSettings registers;
    FlagSettings flags;
    std::vector<MemoryBytes> memory;
    std::optional<std::vector<ExpectedOutput>> outputs;
    ExpectedEnd end;
    std::optional<std::uint64_t> maxTStates;
    std::optional<std::uint64_t> maxSteps;
};

// Inputs drawn at random for a generated case, and what of the reference solution's end state
// becomes the expectation.
struct RandomMemory {
    std::uint16_t address = 0;
    std::uint16_t count = 1;
    std::uint8_t min = 0, max = 0xFF;
};
// Values drawn for successive INs from a port.
struct RandomInput {
    std::uint8_t port = 0;
    std::uint16_t count = 1;
    std::uint8_t min = 0, max = 0xFF;
};
struct RandomRegister {
    std::string name;
    std::uint16_t min = 0, max = 0xFF;
};
struct ReferenceResults {
    std::vector<std::string> registers;
    std::vector<std::string> flags;
    std::vector<RandomMemory> memory; // address and count only
    bool outputs = false;
};

struct GradingCase {
    std::string name;
    double points = 1;
    bool hidden = false;
    CaseSetup setup;
    CaseExpectation expect;
    // A generated case runs `repeat` times, each with inputs from the seeded generator.
    unsigned repeat = 1;
    std::uint64_t seed = 1;
    std::vector<RandomMemory> randomMemory;
    std::vector<RandomRegister> randomRegisters;
    std::vector<RandomInput> randomInputs;
    std::optional<ReferenceResults> fromReference;
    std::size_t line = 0; // where the case starts in the assignment file
};

struct CodeConstraints {
    std::optional<std::size_t> maxBytes;
    std::vector<std::string> mustUse;    // upper-case mnemonics
    std::vector<std::string> mustNotUse; // upper-case mnemonics
};

struct Assignment {
    std::string file; // as it was named when read
    std::string title;
    std::string task;
    Syntax syntax = Syntax::STANDARD;
    NumberRadix radix = NumberRadix::DECIMAL;
    CpuRules rules = CpuRules::KESTRIN;
    std::uint16_t loadAddress = 0;
    std::uint64_t maxSteps = 1'000'000;
    std::uint64_t maxTStates = 10'000'000;
    double timeLimitSeconds = 2;
    // A submission that is a folder is graded on this file in it; empty: its only .asm file.
    std::string entry;
    // The instructor's solution, relative to the assignment file; needed by generated cases.
    std::string reference;
    std::string referenceSource; // its text, read with the assignment
    CodeConstraints constraints;
    // The warnings that teach (kestrin-run --teach's) the reports give with each case; none by
    // default. They are feedback: they change no verdict and no points.
    std::vector<Lesson> reportedWarnings;
    std::vector<GradingCase> cases;
    // In a student's copy (AssignmentReader::STUDENT): the cases left out, hidden ones and those
    // whose expectation only the reference solution gives.
    std::size_t hiddenCases = 0;
    std::size_t referenceCases = 0;

    double maxPoints() const;
};
