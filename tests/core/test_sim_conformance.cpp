// The classic 8080/8085 CPU diagnostics, run as CP/M programs. Under the Intel 8085 data sheet's
// rules each one must print its success text; under this simulator's own rules each must fail
// exactly where those rules are documented to differ.
//
// The diagnostics are test data kept outside the project, in ../shared/cpu-tests beside the
// checkout; without that folder the tests say so and skip.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/cpm.h"
#include "sim/kestrin.h"

namespace {

const std::filesystem::path CPU_TESTS =
    std::filesystem::path(KESTRIN_SOURCE_DIR) / ".." / "shared" / "cpu-tests";

struct CpmRun {
    std::string printed;
    cpm::Run run;
};

std::vector<std::uint8_t> readBinary(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the program quietly until it jumps to 0000H or has run maxSteps instructions.
CpmRun runCpm(const std::vector<std::uint8_t>& program, CpuRules rules, std::uint64_t maxSteps) {
    kestrin sim;
    sim.setNarration(false);
    sim.setRules(rules);
    cpm::load(sim, program);
    CpmRun result;
    result.run = cpm::run(sim, program.size(), maxSteps, [&](std::string_view text) {
        if (result.printed.size() < 100000) result.printed += text;
    });
    sim.setNarration(true);
    return result;
}

struct Diagnostic {
    const char* name;
    const char* file;
    CpuRules rules;
    std::uint64_t maxSteps;
    const char* printed;      // a text the run must print
    bool succeeds;            // the run ends (jumps to 0000H) and prints the diagnostic's success text
    std::uint16_t lastPc = 0; // where a failing run that ends leaves from, when that is known
};

void PrintTo(const Diagnostic& diagnostic, std::ostream* out) {
    *out << diagnostic.name;
}

constexpr const char* TST8080_OK = "CPU IS OPERATIONAL";
constexpr const char* PRE_OK = "8080 Preliminary tests complete";
constexpr const char* CPUTEST_OK = "CPU TESTS OK";

// The full CPUTEST run is about 34 million instructions.
constexpr std::uint64_t CPUTEST_STEPS = 40000000;

const Diagnostic DIAGNOSTICS[] = {
    {"Tst8080Intel8085", "TST8080.COM", CpuRules::INTEL_8085, 100000, TST8080_OK, true},
    {"Tst8080Intel8080", "TST8080.COM", CpuRules::INTEL_8080, 100000, TST8080_OK, true},
    {"Pre8080Intel8085", "8080PRE.COM", CpuRules::INTEL_8085, 100000, PRE_OK, true},
    {"Pre8080Intel8080", "8080PRE.COM", CpuRules::INTEL_8080, 100000, PRE_OK, true},
    {"CputestIntel8080", "CPUTEST.COM", CpuRules::INTEL_8080, CPUTEST_STEPS, CPUTEST_OK, true},
    // CPUTEST's expected flags were taken from an 8080: it checks AC after ANA A, which the 8085
    // sets and the 8080 clears, and finds no other difference.
    {"CputestIntel8085", "CPUTEST.COM", CpuRules::INTEL_8085, CPUTEST_STEPS, "END TIMING TEST", false},
    // This machine's own rules fail where they are documented to differ from the data sheet:
    // TST8080 at its INR/DCR flag check, 8080PRE at its second RRC (a rotation through the carry
    // here), CPUTEST in its instruction tests.
    {"Tst8080Kestrin", "TST8080.COM", CpuRules::KESTRIN, 100000, "CPU HAS FAILED!    ERROR EXIT=05E9", false},
    // 01B0H is the JNZ 0 after the second RRC's CPI 82H.
    {"Pre8080Kestrin", "8080PRE.COM", CpuRules::KESTRIN, 100000, "", false, 0x01B0},
    {"CputestKestrin", "CPUTEST.COM", CpuRules::KESTRIN, CPUTEST_STEPS, "END TIMING TEST", false},
};

class Conformance : public ::testing::TestWithParam<Diagnostic> {
  protected:
    void SetUp() override {
        if (!std::filesystem::is_directory(CPU_TESTS))
            GTEST_SKIP() << "no CPU diagnostics at " << CPU_TESTS.string() << ": conformance not checked";
    }
};

TEST_P(Conformance, RunsToItsExpectedEnd) {
    const Diagnostic& diagnostic = GetParam();
    const CpmRun run = runCpm(readBinary(CPU_TESTS / diagnostic.file), diagnostic.rules, diagnostic.maxSteps);
    EXPECT_NE(run.printed.find(diagnostic.printed), std::string::npos) << run.printed;
    if (diagnostic.succeeds) {
        EXPECT_TRUE(run.run.ended) << "still running after " << run.run.steps << " instructions";
        return;
    }
    const char* success = std::string(diagnostic.file) == "TST8080.COM"   ? TST8080_OK
                          : std::string(diagnostic.file) == "8080PRE.COM" ? PRE_OK
                                                                          : CPUTEST_OK;
    EXPECT_EQ(run.printed.find(success), std::string::npos) << run.printed;
    if (diagnostic.lastPc != 0) {
        EXPECT_TRUE(run.run.ended);
        EXPECT_EQ(run.run.lastPc, diagnostic.lastPc);
    }
}

INSTANTIATE_TEST_SUITE_P(CpuDiagnostics, Conformance, ::testing::ValuesIn(DIAGNOSTICS),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
