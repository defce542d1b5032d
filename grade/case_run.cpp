#include "grade/case_run.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>

namespace {

constexpr std::uint8_t IN = 0xDB, OUT = 0xD3;

std::uint8_t FlagLayout::*flagField(const std::string& name) {
    static const std::map<std::string, std::uint8_t FlagLayout::*> FIELDS = {{"S", &FlagLayout::s},
                                                                             {"Z", &FlagLayout::z},
                                                                             {"AC", &FlagLayout::ac},
                                                                             {"P", &FlagLayout::p},
                                                                             {"CY", &FlagLayout::cy}};
    return FIELDS.at(name);
}

void setRegister(RegisterValues& values, const std::string& name, std::uint16_t value) {
    const auto low = static_cast<std::uint8_t>(value), high = static_cast<std::uint8_t>(value >> 8);
    static const std::map<std::string, std::uint8_t RegisterValues::*> BYTES = {
        {"A", &RegisterValues::a}, {"B", &RegisterValues::b}, {"C", &RegisterValues::c},
        {"D", &RegisterValues::d}, {"E", &RegisterValues::e}, {"H", &RegisterValues::h},
        {"L", &RegisterValues::l}};
    if (const auto single = BYTES.find(name); single != BYTES.end()) {
        values.*(single->second) = low;
    } else if (name == "SP") {
        values.sp = value;
    } else if (name == "PC") {
        values.pc = value;
    } else {
        // BC, DE, HL: the first letter holds the high byte.
        values.*(BYTES.at(name.substr(0, 1))) = high;
        values.*(BYTES.at(name.substr(1, 1))) = low;
    }
}

void applySetup(kestrin& machine, const std::vector<PlacedByte>& program, std::uint16_t start,
                const CaseSetup& setup) {
    for (const PlacedByte& byte : program)
        machine.memory()[byte.address] = byte.value;
    for (const MemoryBytes& block : setup.memory)
        for (std::size_t i = 0; i < block.bytes.size(); ++i)
            machine.memory()[static_cast<std::uint16_t>(block.address + i)] = block.bytes[i];
    RegisterValues values = machine.values();
    values.pc = start;
    for (const auto& [name, value] : setup.registers)
        setRegister(values, name, value);
    for (const auto& [name, on] : setup.flags) {
        const std::uint8_t mask = machine.flagLayout().*flagField(name);
        values.flags = static_cast<std::uint8_t>(on ? values.flags | mask : values.flags & ~mask);
    }
    machine.assign(values);
    if (setup.sid) machine.setSid(*setup.sid);
}

} // namespace

std::uint16_t registerNamed(const kestrin& machine, const std::string& name) {
    const RegisterValues v = machine.values();
    static const std::map<std::string, std::uint16_t (*)(const RegisterValues&)> READ = {
        {"A", [](const RegisterValues& r) -> std::uint16_t { return r.a; }},
        {"B", [](const RegisterValues& r) -> std::uint16_t { return r.b; }},
        {"C", [](const RegisterValues& r) -> std::uint16_t { return r.c; }},
        {"D", [](const RegisterValues& r) -> std::uint16_t { return r.d; }},
        {"E", [](const RegisterValues& r) -> std::uint16_t { return r.e; }},
        {"H", [](const RegisterValues& r) -> std::uint16_t { return r.h; }},
        {"L", [](const RegisterValues& r) -> std::uint16_t { return r.l; }},
        {"BC",
         [](const RegisterValues& r) -> std::uint16_t { return static_cast<std::uint16_t>(r.b << 8 | r.c); }},
        {"DE",
         [](const RegisterValues& r) -> std::uint16_t { return static_cast<std::uint16_t>(r.d << 8 | r.e); }},
        {"HL",
         [](const RegisterValues& r) -> std::uint16_t { return static_cast<std::uint16_t>(r.h << 8 | r.l); }},
        {"SP", [](const RegisterValues& r) -> std::uint16_t { return r.sp; }},
        {"PC", [](const RegisterValues& r) -> std::uint16_t { return r.pc; }},
    };
    return READ.at(name)(v);
}

bool flagNamed(const kestrin& machine, const std::string& name) {
    return (machine.values().flags & machine.flagLayout().*flagField(name)) != 0;
}

CaseRunner::InterruptQueue::InterruptQueue(std::vector<TimedInterrupt> lines) : pending(std::move(lines)) {
    std::sort(pending.begin(), pending.end(),
              [](const TimedInterrupt& x, const TimedInterrupt& y) { return x.atTState < y.atTState; });
}

void CaseRunner::InterruptQueue::raiseDue(kestrin& machine) {
    while (!empty() && pending[next].atTState <= machine.tStates())
        machine.raise(pending[next++].line);
}

CaseRunner::CaseRunner(const std::vector<PlacedByte>& program, std::uint16_t start, CpuRules rules,
                       const CaseSetup& setup, const ExpectedEnd& end, const RunLimits& limits)
    : result{CaseRun::End::HALTED, 0, std::make_unique<kestrin>(), {}, 0, 0}, machine(*result.machine),
      limits(limits), interrupts(setup.interrupts) {
    machine.setRules(rules);
    if (end.kind != ExpectedEnd::Kind::HALT) machine.setStopAtRestart(end.restart);
    applySetup(machine, program, start, setup);
    for (const PortInputs& input : setup.inputs)
        inputs[input.port] = {input.values, 0};
}

bool CaseRunner::endsHere(double secondsSoFar) {
    const auto endAs = [this](CaseRun::End end) {
        result.end = end;
        return true;
    };
    interrupts.raiseDue(machine);
    // The clock runs on in HLT until the next line that goes high, which may wake it.
    while (machine.isHalted() && !machine.interruptWaiting()) {
        if (machine.endedAtRestart) {
            result.restart = *machine.endedAtRestart;
            return endAs(CaseRun::End::RESTART);
        }
        if (interrupts.empty()) return endAs(CaseRun::End::HALTED);
        machine.idleUntil(interrupts.nextTime());
        interrupts.raiseDue(machine);
    }
    if (result.steps >= limits.steps) return endAs(CaseRun::End::STEP_LIMIT);
    if (machine.tStates() >= limits.tStates) return endAs(CaseRun::End::T_STATE_LIMIT);
    if (secondsSoFar > limits.seconds) return endAs(CaseRun::End::TIME_LIMIT);
    return false;
}

// IN (DBH) and OUT (D3H) differ only in bit 3: one test finds both among the other opcodes.
void CaseRunner::runInstructions(std::uint64_t count) {
    constexpr std::uint8_t PORT_INSTRUCTION_MASK = 0xF7, PORT_INSTRUCTION = 0xD3;
    const std::uint64_t stopAt = std::min(limits.tStates, interrupts.nextTime());
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t opcode = machine.memory()[machine.pc];
        if ((opcode & PORT_INSTRUCTION_MASK) == PORT_INSTRUCTION)
            runPortInstruction(opcode);
        else
            machine.executeNext();
        ++result.steps;
        if (machine.isHalted() || machine.tStates() >= stopAt) return;
    }
}

void CaseRunner::runPortInstruction(std::uint8_t opcode) {
    constexpr std::uint8_t IN = 0xDB, OUT = 0xD3;
    const std::uint16_t pc = machine.pc;
    const std::uint8_t port = machine.memory()[static_cast<std::uint16_t>(pc + 1)];
    const auto list = opcode == IN ? inputs.find(port) : inputs.end();
    if (list != inputs.end()) {
        const auto& [values, read] = list->second;
        machine.setInputPort(port, values[std::min(read, values.size() - 1)]);
    }
    machine.executeNext();
    // An interrupt taken instead leaves pc elsewhere, and the IN or OUT for later.
    if (machine.pc != static_cast<std::uint16_t>(pc + 2)) return;
    if (list != inputs.end()) ++list->second.second;
    if (opcode == OUT) result.outputs.push_back({port, machine.a, machine.tStates()});
}

// The wall time is read once every batch of instructions: a batch takes well under a millisecond.
// Every call runs at least one batch, so that a case goes on however short its slices.
bool CaseRunner::advance(double seconds) {
    using Clock = std::chrono::steady_clock;
    constexpr std::uint64_t BATCH = 4096;
    const Clock::time_point began = Clock::now();
    const double ranBefore = result.seconds;
    for (bool first = true; !finished; first = false) {
        const double ran = std::chrono::duration<double>(Clock::now() - began).count();
        result.seconds = ranBefore + ran;
        finished = endsHere(result.seconds);
        if (finished) break;
        if (!first && ran > seconds) return false;
        runInstructions(std::min(BATCH, limits.steps - result.steps));
    }
    return true;
}

CaseRun runCase(const std::vector<PlacedByte>& program, std::uint16_t start, CpuRules rules,
                const CaseSetup& setup, const ExpectedEnd& end, const RunLimits& limits) {
    CaseRunner runner(program, start, rules, setup, end, limits);
    runner.advance(std::numeric_limits<double>::infinity());
    return std::move(runner.run());
}
