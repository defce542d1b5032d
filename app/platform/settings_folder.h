#pragma once
// Where the window keeps its settings between runs on a desktop (window positions, the syntax, the
// CPU rules, the font size), outside the working directory so that Kestrin started from anywhere
// finds them:
//     Windows     %APPDATA%\Kestrin\imgui.ini
//     elsewhere   $XDG_CONFIG_HOME/kestrin/imgui.ini, by default ~/.config/kestrin/imgui.ini
// Earlier versions kept "imgui.ini" in the working directory; that file is read once, when the new
// one does not exist yet, and the settings are written to the new place from then on.

#include <functional>
#include <optional>
#include <string>

// The value of an environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

enum class SettingsPlatform { WINDOWS, XDG };

// The settings folder by the platform's rule (UTF-8), or empty when the environment names no home
// folder: then nothing is kept between runs.
std::string settingsFolder(SettingsPlatform platform, const EnvironmentLookup& environment);

// The file name earlier versions used, in the working directory.
inline constexpr const char* OLD_SETTINGS_FILE = "imgui.ini";
