// Each panel's lines of the settings file, without a window: what a panel reads it writes back as
// it was (through the machine where the panel shows the machine's wiring), and a line it cannot
// take changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "app/control/gui_state.h"
#include "app/control/main_loop.h"
#include "sim/kestrin.h"

namespace {

// Reads lines into every panel, lets the main loop carry out what they asked of the machine, and
// returns what the panels write.
std::string roundTrip(const std::string& lines) {
    GuiState state;
    kestrin machine;
    MainLoopState loop;
    std::size_t start = 0;
    for (std::size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = lines.substr(start, end - start);
        state.forEachKeptPanel([&](auto& panel) { panel.readSetting(line, state.requests); });
    }
    runControlPass(loop, state, machine, 0);
    std::string written;
    state.forEachKeptPanel([&](const auto& panel) { panel.writeSettings(written, machine); });
    return written;
}

const std::string DEFAULTS = "ExtendedSyntax=0\nRadix=10\nEditorSaved=1\n"
                             "CpuRules=kestrin\n"
                             "Zoom=1.00\n"
                             "LabPins=\nLabDigits=\nLabInputs=\n";

TEST(PanelSettings, EachPanelWritesBackWhatItRead) {
    const std::string cases[] = {
        // The code editor: the syntax, the radix, the file the text is saved to.
        "ExtendedSyntax=1\nRadix=16\nEditorFile=/home/ada/lab 3.asm\nEditorSaved=1\n",
        // The Register View's CPU rules.
        "CpuRules=intel\n",
        // The window's zoom.
        "Zoom=1.25\n",
        // The Lab panel: pinned outputs, digits, input switches, RST n ending the run.
        "LabPins=01 80\nLabDigits=01\nLabInputs=81:3C 82:00\nStopAtRst=5\n",
    };
    for (const std::string& lines : cases) {
        SCOPED_TRACE(lines);
        EXPECT_NE(roundTrip(lines).find(lines), std::string::npos) << roundTrip(lines);
    }
}

TEST(PanelSettings, ALineAPanelCannotTakeChangesNothing) {
    const std::string lines[] = {
        "LabDigits=-1",     // not read as port FF
        "LabDigits=1FF 80", // three digits are no port, and the words after it are not read
        "LabPins=01:02",    // a value where only ports belong
        "LabInputs=81",     // a port without its switches
        "StopAtRst=8",      // RST 0 to 7 only
        "Zoom=banana",      //
        "Zoom=9",           // beyond the largest zoom
        "Radix=8",          // decimal or hexadecimal only
        "CpuRules=z80",     //
        "ExtendedSyntax",   // no value
        "Kestrin=1",        // nobody's line
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(roundTrip(line + "\n"), DEFAULTS);
    }
}

} // namespace
