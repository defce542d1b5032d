// How a case's run is judged against its expectation: the end it came to, then the values, then
// the budgets of a correct program; one reason, and every difference with the first first.
#include "grade/judge.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

int digitsOf(const std::string& registerName) {
    return registerName.size() == 1 ? 2 : 4;
}

std::string outputText(const PortWrite& write) {
    return "port " + hex(write.port, 2) + "H = " + hex(write.value, 2) + "H at T-state " +
           std::to_string(write.tState);
}

void compareOutputs(const std::vector<ExpectedOutput>& expected, const std::vector<PortWrite>& got,
                    std::vector<Difference>& differences) {
    for (std::size_t i = 0; i < std::max(expected.size(), got.size()); ++i) {
        const std::string what = "OUT #" + std::to_string(i + 1);
        if (i >= expected.size()) {
            differences.push_back({what, "(none)", outputText(got[i])});
            continue;
        }
        const ExpectedOutput& want = expected[i];
        std::string wanted = "port " + hex(want.port, 2) + "H = " + hex(want.value, 2) + "H";
        if (want.after) wanted += " after T-state " + std::to_string(*want.after);
        if (want.before)
            wanted +=
                (want.after ? " and" : "") + std::string(" before T-state ") + std::to_string(*want.before);
        if (i >= got.size()) {
            differences.push_back({what, wanted, "(none)"});
            continue;
        }
        const PortWrite& write = got[i];
        const bool inWindow =
            (!want.after || write.tState > *want.after) && (!want.before || write.tState < *want.before);
        if (write.port != want.port || write.value != want.value || !inWindow)
            differences.push_back({what, wanted, outputText(write)});
    }
}

std::vector<Difference> differencesOf(const CaseExpectation& expect, const CaseRun& run) {
    std::vector<Difference> differences;
    const kestrin& machine = *run.machine;
    for (const auto& [name, value] : expect.registers) {
        const std::uint16_t got = registerNamed(machine, name);
        if (got != value)
            differences.push_back({"register " + name, hex(value, digitsOf(name)), hex(got, digitsOf(name))});
    }
    for (const auto& [name, on] : expect.flags)
        if (flagNamed(machine, name) != on)
            differences.push_back({"flag " + name, on ? "1" : "0", flagNamed(machine, name) ? "1" : "0"});
    for (const MemoryBytes& block : expect.memory)
        for (std::size_t i = 0; i < block.bytes.size(); ++i) {
            const auto address = static_cast<std::uint16_t>(block.address + i);
            const std::uint8_t got = machine.memory()[address];
            if (got != block.bytes[i])
                differences.push_back(
                    {"memory " + hex(address, 4) + "H", hex(block.bytes[i], 2), hex(got, 2)});
        }
    if (expect.outputs) compareOutputs(*expect.outputs, run.outputs, differences);
    return differences;
}

} // namespace

std::string endText(const CaseRun& run) {
    switch (run.end) {
    case CaseRun::End::HALTED: return "HLT";
    case CaseRun::End::RESTART: return "RST " + std::to_string(run.restart);
    case CaseRun::End::STEP_LIMIT: return "still running after " + std::to_string(run.steps) + " steps";
    case CaseRun::End::T_STATE_LIMIT:
        return "still running after " + std::to_string(run.machine->tStates()) + " T-states";
    case CaseRun::End::TIME_LIMIT: return "still running after " + std::to_string(run.seconds) + " s";
    }
    return "";
}

bool endMatches(const ExpectedEnd& expected, const CaseRun& run) {
    switch (expected.kind) {
    case ExpectedEnd::Kind::HALT: return run.end == CaseRun::End::HALTED;
    case ExpectedEnd::Kind::RESTART:
        return run.end == CaseRun::End::RESTART && run.restart == expected.restart;
    case ExpectedEnd::Kind::ANY: return run.end == CaseRun::End::HALTED || run.end == CaseRun::End::RESTART;
    }
    return false;
}

std::string expectedEndText(const ExpectedEnd& expected) {
    switch (expected.kind) {
    case ExpectedEnd::Kind::HALT: return "HLT";
    case ExpectedEnd::Kind::RESTART: return "RST " + std::to_string(expected.restart);
    case ExpectedEnd::Kind::ANY: return "HLT or RST 1";
    }
    return "";
}

void judge(const CaseExpectation& expect, const CaseRun& run, CaseResult& result) {
    result.tStates = run.machine->tStates();
    result.steps = run.steps;
    result.seconds = run.seconds;
    static constexpr std::pair<CaseRun::End, Verdict> LIMITS[] = {
        {CaseRun::End::STEP_LIMIT, Verdict::STEP_LIMIT},
        {CaseRun::End::T_STATE_LIMIT, Verdict::T_STATE_LIMIT},
        {CaseRun::End::TIME_LIMIT, Verdict::TIME_LIMIT}};
    for (const auto& [end, verdict] : LIMITS)
        if (run.end == end) {
            result.verdict = verdict;
            result.reason = "the program was " + endText(run) + " (an endless loop?)";
            return;
        }
    if (!endMatches(expect.end, run)) {
        result.verdict = Verdict::WRONG_END;
        result.reason = "the program ended at " + endText(run) + ", not at " + expectedEndText(expect.end);
        result.differences.push_back({"end", expectedEndText(expect.end), endText(run)});
        return;
    }
    result.differences = differencesOf(expect, run);
    if (!result.differences.empty()) {
        const Difference& first = result.differences.front();
        result.verdict = Verdict::WRONG_VALUES;
        result.reason = first.what + " is " + first.got + ", expected " + first.expected;
        if (result.differences.size() > 1)
            result.reason += " (and " + std::to_string(result.differences.size() - 1) + " more)";
        return;
    }
    if (expect.maxTStates && result.tStates > *expect.maxTStates) {
        result.verdict = Verdict::TOO_SLOW;
        result.reason = "correct, but " + std::to_string(result.tStates) + " T-states; at most " +
                        std::to_string(*expect.maxTStates) + " are allowed";
    } else if (expect.maxSteps && result.steps > *expect.maxSteps) {
        result.verdict = Verdict::TOO_SLOW;
        result.reason = "correct, but " + std::to_string(result.steps) + " instructions; at most " +
                        std::to_string(*expect.maxSteps) + " are allowed";
    } else {
        result.reason = "passed";
    }
}
