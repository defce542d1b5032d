#include "app/settings_location.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "asm/source_file.h"
#include "io/file_writer.h"

#include <imgui.h>
#include <imgui_internal.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The settings file name inside the folder: the GUI library's own format and name.
constexpr const char* SETTINGS_FILE = "imgui.ini";

// Paths are UTF-8 throughout Kestrin; std::filesystem takes them as such only from char8_t.
std::optional<std::string> processEnvironment(const char* name) {
#ifdef _WIN32
    // The wide environment holds the user's folder names exactly, whatever the code page.
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wideName.c_str());
    if (value == nullptr) return std::nullopt;
    const int size = WideCharToMultiByte(CP_UTF8, 0, value, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(size - 1));
    return utf8;
#else
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
#endif
}

// The XDG rule: a relative or empty XDG_CONFIG_HOME is ignored.
bool isAbsolute(const std::string& path, SettingsPlatform platform) {
    if (platform == SettingsPlatform::XDG) return !path.empty() && path[0] == '/';
    return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

std::string filePath;
// The settings file Kestrin reads and writes (empty: none, as while a script plays), whether it
// may be written, and the problems not yet reported.
std::string settingsInUse;
bool settingsWritable = true;
std::vector<std::string> problems;

void report(const std::string& problem) {
    std::fprintf(stderr, "kestrin: %s\n", problem.c_str());
    problems.push_back(problem);
}

} // namespace

std::string settingsFolder(SettingsPlatform platform, const EnvironmentLookup& environment) {
    if (platform == SettingsPlatform::WINDOWS) {
        const std::optional<std::string> appData = environment("APPDATA");
        if (!appData || appData->empty()) return "";
        const bool endsWithSeparator = appData->back() == '\\' || appData->back() == '/';
        return *appData + (endsWithSeparator ? "" : "\\") + "Kestrin";
    }
    if (const std::optional<std::string> config = environment("XDG_CONFIG_HOME");
        config && isAbsolute(*config, platform))
        return *config + "/kestrin";
    const std::optional<std::string> home = environment("HOME");
    if (!home || !isAbsolute(*home, platform)) return "";
    return *home + "/.config/kestrin";
}

std::string settingsFilePath() {
#ifdef _WIN32
    constexpr SettingsPlatform platform = SettingsPlatform::WINDOWS;
    constexpr const char* separator = "\\";
#else
    constexpr SettingsPlatform platform = SettingsPlatform::XDG;
    constexpr const char* separator = "/";
#endif
    const std::string folder = settingsFolder(platform, processEnvironment);
    return folder.empty() ? "" : folder + separator + SETTINGS_FILE;
}

void useSettingsFile() {
    filePath = settingsFilePath();
    ImGui::GetIO().IniFilename = filePath.empty() ? nullptr : filePath.c_str();
}

void prepareSettingsFile() {
    ImGuiContext& context = *GImGui;
    if (context.SettingsLoaded) return;
    // A new context: nothing of an earlier one's file carries over.
    settingsInUse.clear();
    settingsWritable = true;
    if (context.IO.IniFilename == nullptr) return;
    // From here on the file is Kestrin's to read and write; the library only keeps the settings.
    settingsInUse = context.IO.IniFilename;
    context.IO.IniFilename = nullptr;
    const std::filesystem::path file = utf8Path(settingsInUse);
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        report("Settings are not kept: the folder " + utf8Name(file.parent_path()) + " cannot be made (" +
               error.message() + ").");
    const bool exists = std::filesystem::exists(file, error) || std::filesystem::is_symlink(file, error);
    const bool fromOldFile = !exists && std::filesystem::is_regular_file(OLD_SETTINGS_FILE, error);
    if (!exists && !fromOldFile) return;
    const std::string source = exists ? settingsInUse : OLD_SETTINGS_FILE;
    std::string text;
    try {
        text = readFileBytes(source, MAX_SETTINGS_BYTES);
    } catch (const SourceFileError& failure) {
        settingsWritable = !exists; // an unreadable settings file is left as it is
        report("Settings could not be read from " + source + " (" + failure.cause() + ")" +
               (exists ? "; the file is left as it is and not replaced." : "."));
        return;
    }
    if (text.find('\0') != std::string::npos) {
        settingsWritable = !exists;
        report("Settings could not be read from " + source + " (not a text file)" +
               (exists ? "; the file is left as it is and not replaced." : "."));
        return;
    }
    ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
    // Settings read from the old file are written to the new one at the next save.
    if (fromOldFile) ImGui::MarkIniSettingsDirty();
}

void saveSettingsFile(bool now) {
    ImGuiIO& io = ImGui::GetIO();
    if (!io.WantSaveIniSettings && !now) return;
    io.WantSaveIniSettings = false;
    if (settingsInUse.empty() || !settingsWritable) return;
    try {
        writeFileAtomically(settingsInUse, std::string_view(ImGui::SaveIniSettingsToMemory()));
    } catch (const FileWriteError& failure) {
        settingsWritable = false; // said once; the settings of this run are not kept
        report("Settings could not be saved to " + settingsInUse + " (" + failure.cause() + ").");
    }
}

const std::string& settingsFileInUse() {
    return settingsInUse;
}

std::vector<std::string> takeSettingsProblems() {
    return std::exchange(problems, {});
}
