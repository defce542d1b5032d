#include "grade/case_run.h"

#include <algorithm>
#include <chrono>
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

// The case's interrupts in the order they go high.
struct InterruptQueue {
    explicit InterruptQueue(std::vector<TimedInterrupt> lines) : pending(std::move(lines)) {
        std::sort(pending.begin(), pending.end(),
                  [](const TimedInterrupt& x, const TimedInterrupt& y) { return x.atTState < y.atTState; });
    }
    bool empty() const { return next == pending.size(); }
    std::uint64_t nextTime() const { return pending[next].atTState; }
    void raiseDue(kestrin& machine) {
        while (!empty() && pending[next].atTState <= machine.tStates())
            machine.raise(pending[next++].line);
    }
    std::vector<TimedInterrupt> pending;
    std::size_t next = 0;
};

// Each port's list of values for successive INs; the last one stays.
struct InputLists {
    explicit InputLists(const std::vector<PortInputs>& inputs) {
        for (const PortInputs& input : inputs)
            lists[input.port] = {input.values, 0};
    }
    // Puts the value the next IN from port would read on the bench.
    void offer(kestrin& machine, std::uint8_t port) {
        if (const auto list = lists.find(port); list != lists.end())
            machine.setInputPort(
                port, list->second.first[std::min(list->second.second, list->second.first.size() - 1)]);
    }
    void consumed(std::uint8_t port) {
        if (const auto list = lists.find(port); list != lists.end()) ++list->second.second;
    }
    std::map<std::uint8_t, std::pair<std::vector<std::uint8_t>, std::size_t>> lists;
};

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

CaseRun runCase(const std::vector<PlacedByte>& program, std::uint16_t start, CpuRules rules,
                const CaseSetup& setup, const ExpectedEnd& end, const RunLimits& limits) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point began = Clock::now();
    CaseRun run;
    run.machine = std::make_unique<kestrin>();
    kestrin& machine = *run.machine;
    machine.setRules(rules);
    if (end.kind != ExpectedEnd::Kind::HALT) machine.setStopAtRestart(end.restart);
    applySetup(machine, program, start, setup);
    InterruptQueue interrupts(setup.interrupts);
    InputLists inputs(setup.inputs);
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - began).count(); };
    for (;;) {
        interrupts.raiseDue(machine);
        if (machine.isHalted() && !machine.interruptWaiting()) {
            // The clock runs on in HLT until the next line that goes high, which may wake it.
            if (machine.endedAtRestart) {
                run.end = CaseRun::End::RESTART;
                run.restart = *machine.endedAtRestart;
                break;
            }
            if (interrupts.empty()) break;
            machine.idleUntil(interrupts.nextTime());
            continue;
        }
        if (run.steps >= limits.steps) {
            run.end = CaseRun::End::STEP_LIMIT;
            break;
        }
        if (machine.tStates() >= limits.tStates) {
            run.end = CaseRun::End::T_STATE_LIMIT;
            break;
        }
        if ((run.steps & 0xFFF) == 0 && elapsed() > limits.seconds) {
            run.end = CaseRun::End::TIME_LIMIT;
            break;
        }
        const std::uint16_t pc = machine.pc;
        const std::uint8_t opcode = machine.memory()[pc];
        const std::uint8_t port = machine.memory()[static_cast<std::uint16_t>(pc + 1)];
        if (opcode == IN) inputs.offer(machine, port);
        machine.executeNext();
        ++run.steps;
        // An interrupt taken instead leaves pc elsewhere, and the IN or OUT for later.
        const bool executed = machine.pc == static_cast<std::uint16_t>(pc + 2);
        if (executed && opcode == IN) inputs.consumed(port);
        if (executed && opcode == OUT) run.outputs.push_back({port, machine.a, machine.tStates()});
    }
    run.seconds = elapsed();
    return run;
}
