// What a running window costs: the frames it draws while Play runs, counted over simulated time.
// Each pass is handed the time the loop would have slept before it (Application's
// secondsUntilNextPass), so the count is what a user's machine draws, on any machine.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/script/script_player.h"
#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

struct Played {
    int frames = 0;
    std::uint64_t instructions = 0;
};

// Plays an endless loop at the speed for the given seconds of simulated time.
Played playFor(GuiHarness& ui, int speed, double seconds) {
    ui.enterProgram("LOOP:\nINR A\nMVI B, 1\nJMP LOOP\n");
    ui.click("Cancel");
    ui.gui().state.controls.setSpeed(speed);
    ui.click("Play");
    Application& application = ui.windowDriver().application;
    Played played;
    const std::uint64_t before = ui.loop().steps;
    for (double time = 0; time < seconds;) {
        const double wait = application.secondsUntilNextPass();
        if (!std::isfinite(wait)) {
            ADD_FAILURE() << "a playing window waits for input only";
            break;
        }
        time += wait;
        application.simulatedPassSeconds = wait;
        ui.pass();
        ++played.frames;
    }
    played.instructions = ui.loop().steps - before;
    return played;
}

// At one and ten instructions a second the window draws one frame for each instruction (and a
// few while the click on Play settles); at a thousand a second at most 30 frames a second, each
// showing many instructions.
TEST(WindowCost, PlayDrawsAFrameOnlyWhenAnInstructionIsDueAndAtMost30ASecond) {
    struct Case {
        int speed;
        int mostFrames; // in ten seconds
    };
    constexpr double SECONDS = 10;
    for (const Case c : {Case{1, 10 + 5}, Case{10, 100 + 5}, Case{1000, 30 * 10 + 5}}) {
        SCOPED_TRACE(c.speed);
        StreamCapture capture;
        GuiHarness ui;
        const Played played = playFor(ui, c.speed, SECONDS);
        EXPECT_LE(played.frames, c.mostFrames);
        EXPECT_GE(played.frames, std::min(c.speed, 30) * 10 - 2);
        EXPECT_NEAR(static_cast<double>(played.instructions), c.speed * SECONDS, c.speed * 0.05 + 1);
    }
}

// A paused window with nothing to settle waits for input, for ever.
TEST(WindowCost, PausedWindowWaitsForInput) {
    StreamCapture capture;
    GuiHarness ui;
    ui.enterProgram("LOOP:\nINR A\nJMP LOOP\n");
    ui.click("Cancel");
    ui.pass(4);
    EXPECT_EQ(ui.windowDriver().application.secondsUntilNextPass(), std::numeric_limits<double>::infinity());
}

// `speed N` sets Play's speed and `wait SECONDS` lets the window play in real time: a tenth of a
// second at 100 a second plays about ten instructions.
TEST(WindowCost, ScriptSetsTheSpeedAndWaitsInRealTime) {
    StreamCapture capture;
    GuiHarness ui;
    ScriptPlayer player(ui.windowDriver().application);
    ui.enterProgram("LOOP:\nINR A\nJMP LOOP\n");
    ui.click("Cancel");
    std::istringstream script("speed 100\nclick Play\nwait 0.5\nclick Pause\nspeed full\n");
    const Uint64 start = SDL_GetTicksNS();
    ASSERT_EQ(player.play(script), 0) << capture.stderrText();
    const double elapsed = static_cast<double>(SDL_GetTicksNS() - start) / 1e9;
    EXPECT_EQ(ui.gui().state.controls.speed, RunControls::FULL_SPEED);
    // Play ran for the half second, never ahead of its clock (the dozen scripted passes around the
    // wait count a sixtieth of a second each).
    EXPECT_GE(elapsed, 0.5);
    EXPECT_GE(ui.loop().steps, 10u);
    EXPECT_LE(static_cast<double>(ui.loop().steps), 100 * elapsed + 25);

    for (const char* line : {"speed 0", "speed 1000001", "speed fast", "wait -1", "wait soon", "wait 3601"}) {
        SCOPED_TRACE(line);
        std::istringstream bad(line);
        EXPECT_EQ(player.play(bad), 1);
    }
    EXPECT_NE(capture.stderrText().find("the speed must be a whole number from 1 to 1000000, not \"fast\""),
              std::string::npos)
        << capture.stderrText();
    EXPECT_NE(capture.stderrText().find("the number of seconds must be from 0 to 3600"), std::string::npos);
}

} // namespace
