// File > Examples, the Help menu's instruction reference and F1 in the editor, and the new
// buttons reached by their labels from a script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/wait.h>

#include "app/control/examples.h"
#include "tests/app/gui_harness.h"
#include "tests/app/window_script.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

const std::filesystem::path SOURCE_EXAMPLES = std::filesystem::path(KESTRIN_SOURCE_DIR) / "docs" / "examples";

TEST(Examples, TheFolderHoldsExactlyTheMenusProgramsAndEachAssemblesAndRunsToItsHlt) {
    std::set<std::string> files, listed;
    // The folders beside them hold examples of their own: kit/ (programs for a board, with their
    // scripts, which tests/app/test_kit_window.cpp plays) and lab/ (the chip examples, which need
    // a board: docs/devices.md).
    for (const auto& entry : std::filesystem::directory_iterator(SOURCE_EXAMPLES))
        if (entry.is_regular_file()) files.insert(entry.path().filename().string());
    for (const Example& example : EXAMPLES)
        listed.insert(example.file);
    EXPECT_EQ(files, listed);

    StreamCapture capture;
    GuiHarness ui;
    ASSERT_FALSE(ui.gui().state.help.examplesFolder.empty());
    EXPECT_TRUE(std::filesystem::equivalent(ui.gui().state.help.examplesFolder, SOURCE_EXAMPLES));
    for (const Example& example : EXAMPLES) {
        chooseExample(ui.gui().state, example);
        ui.pass(2);
        ASSERT_TRUE(ui.gui().state.report.program.fileLoaded) << example.file;
        EXPECT_FALSE(ui.gui().state.report.program.fileLoadError.has_value()) << example.file;
        // A lab program reads its switches for as long as it runs, as on the kit.
        if (std::string_view(example.file).starts_with("lab_") &&
            example.file != std::string("lab_counter.asm"))
            continue;
        ui.click("Execute All");
        for (int pass = 0; pass < 200 && !ui.simulator().isHalted(); ++pass)
            ui.pass();
        EXPECT_TRUE(ui.simulator().isHalted()) << example.file;
    }
}

// The lab programs come with their bench: the syntax, the CPU rules, the switches on port 81H
// and the ports shown as LEDs or a digit, set from the menu before the file loads.
TEST(Examples, TheLabProgramsLoadWithTheirSettingsAndLightTheirPorts) {
    struct Case {
        const char* title;
        CpuRules rules;
        std::set<std::uint8_t> pinned, digits;
        std::optional<std::uint8_t> switches;
        std::uint8_t port, shown;
    };
    const Case cases[] = {
        {"Lab: switches to LEDs", CpuRules::KESTRIN, {0x01}, {}, 0x05, 0x01, 0x05},
        {"Lab: seven-segment digit", CpuRules::KESTRIN, {0x02}, {0x02}, 0x03, 0x02, 0x4F}, // "3"
        {"Lab: counter with the RST 7.5 key", CpuRules::INTEL_8085, {0x01}, {0x01}, std::nullopt, 0x01, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        StreamCapture capture;
        GuiHarness ui;
        ui.click("File");
        ui.click("Examples");
        ui.click(c.title);
        LabBench& lab = ui.gui().state.lab;
        ASSERT_TRUE(ui.gui().state.report.program.fileLoaded);
        EXPECT_TRUE(ui.gui().state.editor.extendedSyntax);
        EXPECT_EQ(ui.simulator().rules(), c.rules);
        EXPECT_EQ(lab.pinnedOutputs, c.pinned);
        EXPECT_EQ(lab.digitPorts, c.digits);
        EXPECT_EQ(ui.simulator().ports().inputs[0x81], c.switches);
        ui.click("Execute All");
        for (int pass = 0; pass < 20 && !ui.simulator().isHalted(); ++pass)
            ui.pass();
        EXPECT_EQ(ui.simulator().ports().outputs[c.port], c.shown);
    }
}

TEST(Examples, TheMenuLoadsAnExampleLikeAFile) {
    StreamCapture capture;
    GuiHarness ui;
    ui.click("File");
    ui.click("Examples");
    ui.click("Subroutine with the stack");
    ASSERT_TRUE(ui.gui().state.report.program.fileLoaded);
    EXPECT_EQ(std::filesystem::path(ui.gui().state.report.program.source.path).filename(),
              "stack_subroutine.asm");
    ui.click("Execute All");
    for (int pass = 0; pass < 50 && !ui.simulator().isHalted(); ++pass)
        ui.pass();
    EXPECT_EQ(ui.simulator().memory()[0x2000], 49); // 7 x 7
}

// The Windows zip keeps examples beside the program, the Debian package in
// /usr/share/kestrin/examples beside /usr/bin.
TEST(Examples, TheFolderIsFoundBesideTheProgramAndWhereThePackageInstallsIt) {
    TempFolder root("examples_layouts");
    const auto fill = [](const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        for (const Example& example : EXAMPLES)
            std::ofstream(folder / example.file) << "HLT\n";
    };
    fill(root / "zip" / "examples");
    fill(root / "usr" / "share" / "kestrin" / "examples");
    std::filesystem::create_directories(root / "usr" / "bin");
    EXPECT_TRUE(std::filesystem::equivalent(findExamplesFolder((root / "zip").string() + "/"),
                                            root / "zip" / "examples"));
    EXPECT_TRUE(std::filesystem::equivalent(findExamplesFolder((root / "usr" / "bin").string()),
                                            root / "usr" / "share" / "kestrin" / "examples"));
    EXPECT_EQ(findExamplesFolder((root / "elsewhere").string()), "");
    EXPECT_EQ(findExamplesFolder(""), "");
}

TEST(Reference, HelpMenuAndF1OnTheEditorsLineOpenIt) {
    StreamCapture capture;
    GuiHarness ui;
    ui.click("Help");
    ui.click("Instruction Reference");
    EXPECT_TRUE(ui.gui().state.help.showReference);
    ui.pass(2);                        // a new window lays its table out in its second frame
    EXPECT_TRUE(ui.shows("##refNOP")); // the first row: rows out of view are not laid out
    ui.gui().state.help.showReference = false;
    ui.pass(2);

    ui.click("Open Code Editor");
    ui.click("##sourcecode");
    ui.type("MVI A, 5\nLOOP: DCR A");
    ui.key("F1");
    ui.pass(2);
    EXPECT_TRUE(ui.gui().state.help.showReference);
    EXPECT_EQ(ui.gui().state.help.referenceMnemonic, "DCR");
    EXPECT_TRUE(ui.shows("##refDCR"));
}

// The reference's search field keeps the rows whose mnemonic or description holds the text, in
// any letter case; F1 on a mnemonic clears it, so that its row shows.
TEST(Reference, TheSearchFieldFiltersByMnemonicOrDescription) {
    StreamCapture capture;
    GuiHarness ui;
    ui.click("Help");
    ui.click("Instruction Reference");
    ui.pass(2);
    ui.click("##referenceSearch");
    ui.type("carry");
    ui.pass(2);
    EXPECT_TRUE(ui.shows("##refSTC"));
    EXPECT_TRUE(ui.shows("##refCMC"));
    EXPECT_FALSE(ui.shows("##refNOP"));
    ui.key("Ctrl+A");
    ui.type("lxi");
    ui.pass(2);
    EXPECT_TRUE(ui.shows("##refLXI"));
    EXPECT_FALSE(ui.shows("##refSTC"));

    ui.click("##refLXI"); // the field lets go of its text
    ui.gui().state.help.showReferenceFor("NOP");
    ui.pass(2);
    EXPECT_TRUE(ui.shows("##refNOP"));
}

// Runs the window program on a script from the source folder, headless; its STATE and MEMORY
// lines.
std::vector<std::string> playScript(const std::string& script, int& status) {
    ScriptedWindow played = playWindowScript(script, "", {"STATE ", "MEMORY "});
    status = played.status;
    return played.lines;
}

TEST(Script, ClicksStepOverStepOutAndClearMemoryByTheirLabels) {
    int status = -1;
    const std::vector<std::string> lines =
        playScript("choose-file docs/examples/stack_subroutine.asm\n"
                   "click Load File\n"
                   "click Step\nclick Step\nclick Step Over\nframes 5\nstate\n"
                   "click Reload\n"
                   "click Step\nclick Step\nclick Step\nclick Step Out\nframes 5\n"
                   "state\n"
                   "click Clear Memory\nclick Clear all 64 KB\nmemory 0000 4\n",
                   status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("A=31"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("PC=0008 SP=3000"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("PC=0008 SP=3000"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "MEMORY 0000: 00 00 00 00");
}

} // namespace
