#include "app/settings_location.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <imgui.h>
#include <imgui_internal.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The settings file name inside the folder: the GUI library's own format and name.
constexpr const char* SETTINGS_FILE = "imgui.ini";

// Paths are UTF-8 throughout Kestrin; std::filesystem takes them as such only from char8_t.
std::filesystem::path utf8Path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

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
    const ImGuiContext& context = *GImGui;
    if (context.SettingsLoaded || context.IO.IniFilename == nullptr) return;
    const std::filesystem::path file = utf8Path(context.IO.IniFilename);
    std::error_code ignored; // a folder that cannot be made only means the settings are not kept
    std::filesystem::create_directories(file.parent_path(), ignored);
    if (std::filesystem::exists(file, ignored) ||
        !std::filesystem::is_regular_file(OLD_SETTINGS_FILE, ignored))
        return;
    // Marks the settings as loaded: the library's first frame reads nothing more, and its
    // next save writes them to the new file.
    ImGui::LoadIniSettingsFromDisk(OLD_SETTINGS_FILE);
    ImGui::MarkIniSettingsDirty();
}
