// Kestrin's own file chooser, for desktops where no native dialog can be had: what a folder lists
// under each filter, and what Open and Save answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/control/file_chooser.h"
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
