// Kestrin's own file chooser, for desktops where no native dialog can be had: what a folder lists
// under each filter, and what Open and Save answer.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <SDL3/SDL.h>

#include "app/control/file_chooser.h"
#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

const std::vector<FileChooser::Filter> PROGRAM_FILTERS = {{"Program files", "asm;hex;bin"},
                                                          {"All files", "*"}};

std::vector<std::string> rows(const FileChooser& chooser) {
    std::vector<std::string> names;
    for (const auto& entry : chooser.entries())
        names.push_back(entry.folder ? entry.name + "/" : entry.name);
    return names;
}

struct ChooserFolder {
    ChooserFolder() {
        std::filesystem::create_directory(folder / "Übungen");
        std::filesystem::create_directory(folder / ".git");
        for (const char* name : {"b.asm", "A.HEX", "notes.txt", "prog.bin", ".hidden.asm", "asm"})
            folder.write(name, "x");
    }
    TempFolder folder{"chooser"};
};

} // namespace

TEST(FileChooser, ListsFoldersFirstThenTheFilesTheFilterTakesByNameWithoutCase) {
    ChooserFolder files;
    FileChooser chooser;
    chooser.open(FileChooser::Mode::OPEN, "Select Program File", PROGRAM_FILTERS, files.folder.path());
    EXPECT_EQ(rows(chooser), (std::vector<std::string>{"Übungen/", "A.HEX", "b.asm", "prog.bin"}));
    chooser.setFilter(1);
    EXPECT_EQ(rows(chooser),
              (std::vector<std::string>{"Übungen/", "A.HEX", "asm", "b.asm", "notes.txt", "prog.bin"}));
}

TEST(FileChooser, OpenAndSaveAnswerAPathOrSayWhyNot) {
    ChooserFolder files;
    const std::string folder = files.folder.path().string();
    struct Case {
        FileChooser::Mode mode;
        std::vector<std::string> names; // typed and chosen one after another
        std::string answer;             // the path answered, relative to the folder ("" none)
        std::string message;            // what the chooser says at the end
    };
    const Case cases[] = {
        {FileChooser::Mode::OPEN, {"b.asm"}, "b.asm", ""},
        {FileChooser::Mode::OPEN, {""}, "", "Choose a file to open."},
        {FileChooser::Mode::OPEN, {"missing.asm"}, "", "There is no file missing.asm in " + folder + "."},
        {FileChooser::Mode::OPEN,
         {"Übungen", "b.asm"},
         "",
         "There is no file b.asm in " + folder + "/Übungen."},
        {FileChooser::Mode::OPEN, {"Übungen", "../b.asm"}, "b.asm", ""},
        {FileChooser::Mode::SAVE, {"new.asm"}, "new.asm", ""},
        {FileChooser::Mode::SAVE, {""}, "", "Type a name for the file."},
        {FileChooser::Mode::SAVE, {"b.asm"}, "", "b.asm already exists. Press Save again to replace it."},
        {FileChooser::Mode::SAVE, {"b.asm", "b.asm"}, "b.asm", ""},
        {FileChooser::Mode::SAVE, {"nowhere/new.asm"}, "", "There is no folder " + folder + "/nowhere."},
    };
    for (const Case& c : cases) {
        FileChooser chooser;
        chooser.open(c.mode, "title", PROGRAM_FILTERS, files.folder.path());
        std::optional<std::string> answer;
        for (const std::string& name : c.names) {
            chooser.name = name;
            answer = chooser.choose();
        }
        const std::string shown = c.names.back();
        EXPECT_EQ(answer.value_or(""), c.answer.empty() ? "" : (files.folder / c.answer).string()) << shown;
        EXPECT_EQ(chooser.error(), c.message) << shown;
        EXPECT_EQ(chooser.isOpen(), !answer) << shown;
    }
}

TEST(FileChooser, DoubleClickEntersAFolderOrChoosesAFileAndUpGoesBack) {
    ChooserFolder files;
    files.folder.write("Übungen/loop.asm", "x");
    FileChooser chooser;
    chooser.open(FileChooser::Mode::OPEN, "title", PROGRAM_FILTERS, files.folder.path());
    EXPECT_FALSE(chooser.activate(chooser.entries().front()));
    EXPECT_EQ(rows(chooser), std::vector<std::string>{"loop.asm"});
    EXPECT_EQ(chooser.activate(chooser.entries().front()), (files.folder / "Übungen/loop.asm").string());
    chooser.open(FileChooser::Mode::OPEN, "title", PROGRAM_FILTERS, files.folder / "Übungen");
    chooser.enterParent();
    EXPECT_EQ(chooser.folder(), files.folder.path());
}

TEST(FileChooser, AFolderThatCannotBeListedKeepsTheListAndSaysWhy) {
    ChooserFolder files;
    FileChooser chooser;
    chooser.open(FileChooser::Mode::OPEN, "title", PROGRAM_FILTERS, files.folder.path());
    const auto before = rows(chooser);
    chooser.enter(files.folder / "b.asm");
    EXPECT_EQ(rows(chooser), before);
    EXPECT_EQ(chooser.folder(), files.folder.path());
    EXPECT_NE(chooser.error().find("Cannot open the folder"), std::string::npos) << chooser.error();
}

namespace {

// A desktop where no native dialog can be had (neither a file portal nor zenity): SDL answers
// every dialog with an error, and the window asks with its own chooser instead.
class ChooserInWindow : public ::testing::Test {
  protected:
    ChooserInWindow() { SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "none"); }
    ~ChooserInWindow() override { SDL_ResetHint(SDL_HINT_FILE_DIALOG_DRIVER); }

    // The first program, loaded as the script player's choose-file loads one, without a dialog.
    void loadFirst() {
        ui.gui().answerNextDialog(FileChoice::Purpose::OPEN, (files / "first.asm").string());
        ui.click("Load File");
        ASSERT_FALSE(ui.gui().ownChooser.isOpen());
        ASSERT_EQ(loadedPath(), (files / "first.asm").string());
    }
    std::string loadedPath() { return ui.gui().state.report.program.source.path; }
    const FileChooser& chooser() { return ui.gui().ownChooser; }

    TempFolder files{"chooser_window"};
    // The narration of the loads is not what these tests look at.
    StreamCapture capture;
    GuiHarness ui;
};

} // namespace

// Load File opens the chooser beside the loaded program, with the native dialog's title and
// filters; the answer goes where the native dialog's would, and only a chosen file is loaded.
TEST_F(ChooserInWindow, LoadFileAsksInTheChooserAndLoadsOnlyAChosenFile) {
    files.write("first.asm", "MVI A, 1\nHLT\n");
    files.write("second.asm", "MVI A, 2\nHLT\n");
    files.write("notes.txt", "not a program");
    struct Case {
        const char* name;
        std::function<void(GuiHarness&)> answer;
        const char* loaded; // the program loaded afterwards
    };
    const Case cases[] = {
        {"a double click", [](GuiHarness& ui) { ui.doubleClick("second.asm"); }, "second.asm"},
        {"a name and Open",
         [](GuiHarness& ui) {
             ui.type("second.asm");
             ui.click("Open");
         },
         "second.asm"},
        {"Cancel", [](GuiHarness& ui) { ui.click("Cancel"); }, "first.asm"},
        {"a missing name, then Escape",
         [](GuiHarness& ui) {
             ui.type("missing.asm\n");
             EXPECT_TRUE(ui.gui().ownChooser.isOpen());
             EXPECT_NE(ui.gui().ownChooser.error().find("There is no file missing.asm"), std::string::npos);
             ui.key("Escape");
         },
         "first.asm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadFirst();
        ui.click("Load File");
        ASSERT_TRUE(chooser().isOpen());
        EXPECT_EQ(chooser().title(), "Select Program File");
        EXPECT_EQ(chooser().folder(), files.path());
        EXPECT_EQ(rows(chooser()), (std::vector<std::string>{"first.asm", "second.asm"}));
        c.answer(ui);
        ui.pass(2);
        EXPECT_FALSE(chooser().isOpen());
        EXPECT_FALSE(ui.gui().fileChoice.isAsking());
        EXPECT_EQ(loadedPath(), (files / c.loaded).string());
        EXPECT_FALSE(ui.gui().state.report.program.fileLoadError.has_value());
    }
}

// Every save of the window asks in the chooser when no native dialog can be had, and writes the
// file named there: the program as Intel HEX, memory, and the editor's text (Ctrl+S).
TEST_F(ChooserInWindow, EverySaveWritesTheFileNamedInTheChooserAndMemoryLoadsBack) {
    files.write("first.asm", "MVI A, 1\nHLT\n");
    struct Case {
        const char* action; // a button, or a key chord
        const char* title;
        const char* firstFilter;
        const char* saved;
        const char* starts; // the written file's first bytes
    };
    const Case cases[] = {
        {"Save as HEX...", "Save Program As", "Program files", "first.hex", ":"},
        {"Save Memory...", "Save Memory File", "Memory files", "memory.csv", "0"},
        {"Ctrl+S", "Save Program As", "Program files", "typed.asm", "MVI A, 7\nHLT\n"},
    };
    loadFirst();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        if (std::string(c.action).starts_with("Ctrl")) {
            ui.click("Open Code Editor");
            ui.click("##sourcecode");
            ui.type("MVI A, 7\nHLT\n");
            ui.key(c.action);
            ui.pass(2); // as a click does: the chooser opens in the next frame, its field in the one after
        } else {
            ui.click(c.action);
        }
        ASSERT_TRUE(chooser().isOpen());
        EXPECT_EQ(chooser().mode(), FileChooser::Mode::SAVE);
        EXPECT_EQ(chooser().title(), c.title);
        EXPECT_EQ(chooser().filters().front().label, c.firstFilter);
        // Beside the loaded program: the editor's text has no file of its own yet.
        EXPECT_EQ(chooser().folder(), files.path());
        ui.type(c.saved);
        ui.click("Save"); // the chooser's: the editor's own Save is behind it
        EXPECT_FALSE(chooser().isOpen()) << chooser().error();
        EXPECT_EQ(readFile(files / c.saved).rfind(c.starts, 0), 0u) << readFile(files / c.saved);
    }
    EXPECT_EQ(ui.gui().state.editor.filePath, (files / "typed.asm").string());

    // The memory file just written loads back through the chooser, under its own filters.
    ui.click("Close Code Editor");
    ui.click("Load Memory...");
    ASSERT_TRUE(chooser().isOpen());
    EXPECT_EQ(chooser().title(), "Load Memory File");
    EXPECT_EQ(rows(chooser()), std::vector<std::string>{"memory.csv"});
    ui.doubleClick("memory.csv");
    EXPECT_EQ(ui.gui().state.report.loadedMemoryFile, (files / "memory.csv").string());
}

// "Save and Close" with no file for the editor's text: the chooser asks where, and the window
// closes once the file is written; Cancel there keeps the window open.
TEST_F(ChooserInWindow, SaveAndCloseWritesTheChosenFileThenCloses) {
    ui.enterProgram("HLT\n");
    const std::string saved = (files / "kept.asm").string();
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "Cancel" : "Save");
        SDL_Event quit{};
        quit.type = SDL_EVENT_QUIT;
        SDL_PushEvent(&quit);
        ui.pass(2);
        ui.click("Save and Close");
        ASSERT_TRUE(chooser().isOpen());
        if (cancel) {
            ui.click("Cancel");
            ui.pass(2);
            EXPECT_TRUE(ui.loop().running);
            continue;
        }
        ui.type(saved + "\n");
        ui.pass(2);
        EXPECT_EQ(readFile(saved), "HLT\n");
        EXPECT_FALSE(ui.loop().running);
    }
}
