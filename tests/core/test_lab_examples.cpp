// The lab examples (docs/examples/lab): each runs headless in the real kestrin-run with the
// command line its "; run:" comment gives, and its port log shows what the lab sheet asks for:
// the square wave's period, the stepper's phase order, the DAC's triangle, the ADC handshake,
// both of the 8259's sources, the serial echo.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace {

const std::string LAB = std::string(KESTRIN_SOURCE_DIR) + "/docs/examples/lab/";

struct Logged {
    unsigned long long tStates;
    std::string direction;
    unsigned port;
    unsigned value;
};

struct LabRun {
    int status = -1;
    std::string out;
    std::vector<Logged> log;

    std::vector<Logged> outs(unsigned port) const {
        std::vector<Logged> chosen;
        for (const Logged& each : log)
            if (each.direction == "out" && each.port == port) chosen.push_back(each);
        return chosen;
    }
    std::vector<unsigned> values(unsigned port) const {
        std::vector<unsigned> chosen;
        for (const Logged& each : outs(port))
            chosen.push_back(each.value);
        return chosen;
    }
};

// The example's own command line, with the example's path made whole; input (if any) on stdin.
LabRun runExample(const std::string& name, const std::string& input = "") {
    TempFolder folder("kestrin_lab");
    std::ifstream source(LAB + name);
    std::string line, options;
    while (std::getline(source, line))
        if (line.rfind("; run: kestrin-run ", 0) == 0) options = line.substr(19, line.find(" docs/") - 19);
    EXPECT_FALSE(options.empty()) << name << " has no run line";
    folder.write("input.txt", input);
    const std::string command = "cd '" + folder.path().string() + "' && '" + KESTRIN_RUNNER + "' " + options +
                                " '" + LAB + name + "' < input.txt > out.txt 2> err.txt";
    const int raw = std::system(command.c_str());
    LabRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readFile(folder / "out.txt");
    std::string logName = options.substr(options.find("--port-log ") + 11);
    logName = logName.substr(0, logName.find(' '));
    std::istringstream csv(readFile(folder / logName));
    std::getline(csv, line);
    EXPECT_EQ(line, "t_states,direction,port,value") << name;
    while (std::getline(csv, line)) {
        std::istringstream fields(line);
        Logged entry;
        std::string t, port, value;
        std::getline(fields, t, ',');
        std::getline(fields, entry.direction, ',');
        std::getline(fields, port, ',');
        std::getline(fields, value, ',');
        entry.tStates = std::stoull(t);
        entry.port = static_cast<unsigned>(std::stoul(port, nullptr, 16));
        entry.value = static_cast<unsigned>(std::stoul(value, nullptr, 16));
        run.log.push_back(entry);
    }
    EXPECT_EQ(run.status, 0) << name << "\n" << readFile(folder / "err.txt");
    return run;
}

// Every gap between the OUTs to a port is within slack of period T-states.
void expectPeriod(const std::vector<Logged>& outs, unsigned long long period, unsigned long long slack,
                  const char* what) {
    for (std::size_t i = 1; i < outs.size(); ++i) {
        const unsigned long long gap = outs[i].tStates - outs[i - 1].tStates;
        EXPECT_GE(gap + slack, period) << what << " #" << i;
        EXPECT_LE(gap, period + slack) << what << " #" << i;
    }
}

TEST(LabExamples, SquareWaveOnTheTimer) {
    const LabRun run = runExample("square_wave_8253.asm");
    EXPECT_EQ(run.values(0x01), (std::vector<unsigned>{1, 2, 3, 4, 5, 6, 7, 8}));
    // 100 clocks of the 1.536 MHz timer are 200 T-states of the 3.072 MHz 8085; an interrupt
    // waits for the instruction in progress, so a gap may be a few T-states off.
    expectPeriod(run.outs(0x01), 200, 12, "rising edge");
}

TEST(LabExamples, StepperPhasesInOrder) {
    const LabRun run = runExample("stepper_8255.asm");
    EXPECT_EQ(run.values(0x43), (std::vector<unsigned>{0x80}));
    EXPECT_EQ(run.values(0x40), (std::vector<unsigned>{0xEE, 0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD}));
}

TEST(LabExamples, DacTriangle) {
    std::vector<unsigned> period;
    for (unsigned v = 0; v <= 0xFF; v += 0x11)
        period.push_back(v);
    for (int v = 0xEE; v >= 0; v -= 0x11)
        period.push_back(static_cast<unsigned>(v));
    std::vector<unsigned> twice = period;
    twice.insert(twice.end(), period.begin(), period.end());
    EXPECT_EQ(runExample("dac_triangle.asm").values(0x40), twice);
}

TEST(LabExamples, AdcHandshakeAndRead) {
    const LabRun run = runExample("adc_read.asm");
    std::vector<std::string> seen;
    for (const Logged& each : run.log) {
        char text[16];
        std::snprintf(text, sizeof text, "%s %02X %02X", each.direction.c_str(), each.port, each.value);
        seen.push_back(text);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"out 43 98", "out 43 01", "out 43 00", "in 42 80", "in 40 9C",
                                              "out 41 9C"}));
}

TEST(LabExamples, InterruptControllerWithTwoSources) {
    const LabRun run = runExample("pic_two_sources.asm");
    EXPECT_EQ(run.values(0x01), (std::vector<unsigned>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(run.values(0x02), (std::vector<unsigned>{1, 2, 3}));
    expectPeriod(run.outs(0x01), 600, 30, "IR1");
    expectPeriod(run.outs(0x02), 1000, 60, "IR3");
    std::vector<unsigned> commands{0x16}; // ICW1, then a non-specific EOI from each routine
    commands.insert(commands.end(), 9, 0x20);
    EXPECT_EQ(run.values(0x20), commands);
}

TEST(LabExamples, SerialEchoThroughStandardInputAndOutput) {
    const LabRun run = runExample("serial_echo.asm", "hi.");
    EXPECT_EQ(run.out, "hi.");
    EXPECT_EQ(run.values(0x50), (std::vector<unsigned>{'h', 'i', '.'}));
}

} // namespace
