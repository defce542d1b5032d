// Where the window keeps its settings: the platform's configuration folder, never the working
// directory; an old imgui.ini in the working directory is read once; a played script reads and
// writes no settings. The real program is run, headless, in a temporary working directory.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/platform/settings_folder.h"
#include "tests/app/window_process.h"
#include "tests/test_files.h"

namespace {

EnvironmentLookup environmentOf(const std::map<std::string, std::string>& variables) {
    return [variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

TEST(SettingsLocation, FollowsThePlatformsRule) {
    struct Case {
        SettingsPlatform platform;
        std::map<std::string, std::string> environment;
        std::string folder;
    };
    const Case cases[] = {
        {SettingsPlatform::XDG, {{"HOME", "/home/ada"}}, "/home/ada/.config/kestrin"},
        {SettingsPlatform::XDG, {{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "/cfg"}}, "/cfg/kestrin"},
        // The XDG rule: a relative or empty XDG_CONFIG_HOME is ignored.
        {SettingsPlatform::XDG,
         {{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "cfg"}},
         "/home/ada/.config/kestrin"},
        {SettingsPlatform::XDG,
         {{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", ""}},
         "/home/ada/.config/kestrin"},
        {SettingsPlatform::XDG, {}, ""},
        {SettingsPlatform::XDG, {{"HOME", ""}}, ""},
        {SettingsPlatform::WINDOWS,
         {{"APPDATA", "C:\\Users\\Åsa Öberg\\AppData\\Roaming"}},
         "C:\\Users\\Åsa Öberg\\AppData\\Roaming\\Kestrin"},
        {SettingsPlatform::WINDOWS, {{"APPDATA", "D:\\Profiles\\"}}, "D:\\Profiles\\Kestrin"},
        {SettingsPlatform::WINDOWS, {{"HOME", "/home/ada"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(settingsFolder(c.platform, environmentOf(c.environment)), c.folder);
    }
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The real program in folder, its settings under configHome, playing script (or closed after a
// few frames without one). Returns the standard output.
std::string runKestrin(const TempFolder& folder, const std::filesystem::path& configHome,
                       const std::string& script = "") {
    return runWindowIn(folder, configHome, script).out;
}

const std::string INTEL_SETTINGS = "[Kestrin][Settings]\nExtendedSyntax=1\nCpuRules=intel\nZoom=1.00\n";

// Whether the settings written hold those of INTEL_SETTINGS, in the Kestrin entry.
bool keepsIntelSettings(const std::string& written) {
    const std::size_t entry = written.find("[Kestrin][Settings]\n");
    return entry != std::string::npos && written.find("\nExtendedSyntax=1\n", entry) != std::string::npos &&
           written.find("\nCpuRules=intel\n", entry) != std::string::npos &&
           written.find("\nZoom=1.00\n", entry) != std::string::npos;
}

// Started elsewhere than before, Kestrin finds the settings an earlier version left in the working
// directory, keeps them in the configuration folder, and reads the old file no more.
TEST(SettingsLocation, OldSettingsFileIsReadOnceAndKeptInTheConfigurationFolder) {
    const TempFolder folder("settings");
    const std::filesystem::path configHome = folder / "config home";
    const std::filesystem::path settingsFile = configHome / "kestrin" / "imgui.ini";
    folder.write(OLD_SETTINGS_FILE, INTEL_SETTINGS);

    runKestrin(folder, configHome);
    ASSERT_TRUE(std::filesystem::exists(settingsFile));
    EXPECT_TRUE(keepsIntelSettings(readText(settingsFile))) << readText(settingsFile);
    EXPECT_EQ(readText(folder / OLD_SETTINGS_FILE), INTEL_SETTINGS); // left as it was

    folder.write(OLD_SETTINGS_FILE, "[Kestrin][Settings]\nExtendedSyntax=0\nCpuRules=kestrin\n");
    runKestrin(folder, configHome);
    EXPECT_TRUE(keepsIntelSettings(readText(settingsFile))) << readText(settingsFile);
}

// A played script must run the same on every machine: it reads no settings (the Intel rules kept
// there would change the flags byte) and writes none.
TEST(SettingsLocation, PlayedScriptNeitherReadsNorWritesSettings) {
    const TempFolder folder("settings");
    const std::filesystem::path configHome = folder / "config";
    const std::filesystem::path settingsFile = configHome / "kestrin" / "imgui.ini";
    std::filesystem::create_directories(settingsFile.parent_path());
    std::ofstream(settingsFile, std::ios::binary) << INTEL_SETTINGS;
    folder.write(OLD_SETTINGS_FILE, INTEL_SETTINGS);
    folder.write(
        "add.script",
        "click Open Code Editor\nclick ##sourcecode\ntype mvi a, 5\\nmvi b, 7\\nadd "
        "b\\nhlt\\n\nclick Assemble\nclick Load into Memory\nclick Execute All\nuntil-halted 10\nstate\n");

    const std::string out = runKestrin(folder, configHome, "add.script");
    EXPECT_NE(
        out.find("STATE A=0C B=07 C=00 D=00 E=00 H=00 L=00 PC=0006 SP=FFFF FLAGS=08 HALTED=1 STEPS=4\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(readText(settingsFile), INTEL_SETTINGS);
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(configHome)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2u); // kestrin/ and its imgui.ini, nothing more

    std::filesystem::remove_all(configHome);
    runKestrin(folder, configHome, "add.script");
    EXPECT_FALSE(std::filesystem::exists(configHome));
}

// Settings an earlier version left in the working folder never choose the editor's file (anyone
// may have put one there, naming a file of the student's for Ctrl+S to empty), and settings kept
// through a symbolic link are neither read nor written through it.
TEST(SettingsLocation, PlantedSettingsChooseNoFileToWrite) {
    const TempFolder folder("settings");
    const std::filesystem::path configHome = folder / "config";
    const std::filesystem::path settingsFile = configHome / "kestrin" / "imgui.ini";
    folder.write("thesis.txt", "my thesis\n");
    const std::string thesis = (folder / "thesis.txt").string();
    folder.write(OLD_SETTINGS_FILE,
                 "[Kestrin][Settings]\nExtendedSyntax=1\nEditorFile=" + thesis + "\nEditorSaved=1\n");
    runKestrin(folder, configHome);
    const std::string written = readText(settingsFile);
    EXPECT_NE(written.find("\nExtendedSyntax=1\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("EditorFile="), std::string::npos) << written;

    std::filesystem::remove(settingsFile);
    std::filesystem::create_symlink(thesis, settingsFile);
    runKestrin(folder, configHome);
    EXPECT_TRUE(std::filesystem::is_symlink(settingsFile));
    EXPECT_EQ(readText(thesis), "my thesis\n");
    EXPECT_NE(readText(folder / "err.txt")
                  .find("kestrin: Settings could not be read from " + settingsFile.string() +
                        " (a symbolic link, which Kestrin does not follow); the file is left as it is and "
                        "not replaced."),
              std::string::npos)
        << readText(folder / "err.txt");
}

} // namespace
