#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Where the window keeps its settings between runs (window positions, the syntax, the CPU rules,
// the font size), outside the working directory so that Kestrin started from anywhere finds them:
//     Windows     %APPDATA%\Kestrin\imgui.ini
//     elsewhere   $XDG_CONFIG_HOME/kestrin/imgui.ini, by default ~/.config/kestrin/imgui.ini
// Earlier versions kept "imgui.ini" in the working directory; that file is read once, when the new
// one does not exist yet, and the settings are written to the new place from then on.

// The value of an environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

enum class SettingsPlatform { WINDOWS, XDG };

// The settings folder by the platform's rule (UTF-8), or empty when the environment names no home
// folder: then nothing is kept between runs.
std::string settingsFolder(SettingsPlatform platform, const EnvironmentLookup& environment);

// The settings file of this process's platform and environment, or empty.
std::string settingsFilePath();

// The file name earlier versions used, in the working directory.
inline constexpr const char* OLD_SETTINGS_FILE = "imgui.ini";

// Points the GUI library's settings file at settingsFilePath(). Call after the context exists.
void useSettingsFile();

// Called before each frame: before the first one reads the settings, makes the settings folder
// and, when the settings file does not exist yet, reads the old file in its place. Does nothing
// when no settings file is used (a played script runs without settings).
//
// Kestrin reads and writes the file itself rather than leaving it to the GUI library: it reads
// at most MAX_SETTINGS_BYTES, reports a file it cannot read (and then never replaces it, so
// nothing the student chose is lost), and writes it atomically.
void prepareSettingsFile();

// No settings file of Kestrin's comes near this; a larger one is not read.
inline constexpr std::size_t MAX_SETTINGS_BYTES = 1024 * 1024;

// Writes the settings when the GUI library asks for it (a setting changed a few seconds ago), or
// at once with now (at the end).
void saveSettingsFile(bool now);

// The settings file Kestrin reads and writes, from the first frame on; empty when none is used.
const std::string& settingsFileInUse();

// What went wrong with the settings file since the last call, each said once, in words for the
// student (the file and the system's cause).
std::vector<std::string> takeSettingsProblems();
