#include "app/platform/settings_folder.h"

namespace {

// The XDG rule: a relative or empty XDG_CONFIG_HOME is ignored.
bool isAbsolute(const std::string& path, SettingsPlatform platform) {
    if (platform == SettingsPlatform::XDG) return !path.empty() && path[0] == '/';
    return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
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
