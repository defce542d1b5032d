// The text form of a chip on the command line, in scripts and in the Lab tab.

#include <gtest/gtest.h>

#include "board/device_catalog.h"
#include "sim/cpu.h"

namespace {

struct LineCase {
    const char* text;
    const char* written; // deviceLineText of the parsed chipLine; null when the text is refused
};

TEST(DeviceCatalog, ReadsAndWritesTheTextForm) {
    const LineCase CASES[] = {
        {"8255@40", "8255@40"},
        {" 8255 @ 40h ", "8255@40"},
        {"8253@48,clock=1536000,out0=7.5", "8253@48,clock=1536000,out0=7.5"},
        {"8279@1800H,memory", "8279@1800,memory"},
        {"8279@1800", "8279@1800"},
        {"8255", nullptr},
        {"@40", nullptr},
        {"8255@", nullptr},
        {"8255@4G", nullptr},
        {"8255@10000", nullptr},
        {"8253@48,clock=", nullptr},
        {"8253@48,,clock=1", nullptr},
        {"8253@48,clock=1,clock=2", nullptr},
    };
    for (const LineCase& each : CASES) {
        std::string error;
        const auto chipLine = parseDeviceLine(each.text, error);
        if (!each.written) {
            EXPECT_FALSE(chipLine) << each.text;
            EXPECT_FALSE(error.empty()) << each.text;
            continue;
        }
        ASSERT_TRUE(chipLine) << each.text << ": " << error;
        EXPECT_EQ(deviceLineText(*chipLine), each.written);
    }
}

TEST(DeviceCatalog, RefusesWhatItCannotBuild) {
    Cpu machine;
    std::string error;
    EXPECT_FALSE(attachDevice(machine, *parseDeviceLine("9999@40", error), error));
    EXPECT_NE(error.find("no device kind \"9999\""), std::string::npos) << error;
}

TEST(DeviceCatalog, ReadsInterruptLinesAndCounts) {
    EXPECT_EQ(interruptLineNamed("7.5"), InterruptLine::RST7_5);
    EXPECT_EQ(interruptLineNamed("trap"), InterruptLine::TRAP);
    EXPECT_FALSE(interruptLineNamed("8.5"));
    EXPECT_EQ(decimalOption("1536000", 10'000'000), 1'536'000u);
    EXPECT_FALSE(decimalOption("15x", 10'000'000));
    EXPECT_FALSE(decimalOption("20000000", 10'000'000));
}

} // namespace
