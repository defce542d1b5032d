#pragma once
// The window's settings kept between runs (window positions, the syntax, the CPU rules, the font
// size, the Lab's bench), in the GUI library's own format, under the host's settings name
// (app/host.h: a file in the settings folder on a desktop, localStorage in the browser).
//
// Kestrin reads and writes them itself rather than leaving it to the GUI library: it reads at
// most MAX_SETTINGS_BYTES, reports settings it cannot read (and then never replaces them, so
// nothing the student chose is lost), and writes them atomically.

#include <cstddef>
#include <string>
#include <vector>

// Points the GUI library's settings at the host's settings name. Call after the context exists.
// A played script clears the library's IniFilename before the first frame: then nothing is kept.
void useKeptSettings();

// Called before each frame: before the first one reads the settings (when the host keeps none
// yet, the settings an earlier version left elsewhere, without the editor's file: a settings
// file planted in the working folder must not choose where Ctrl+S writes).
void prepareKeptSettings();

// No settings of Kestrin's come near this; larger ones are not read.
inline constexpr std::size_t MAX_SETTINGS_BYTES = 1024 * 1024;

// Writes the settings when the GUI library asks for it (a setting changed a few seconds ago), or
// at once with now (at the end).
void saveKeptSettings(bool now);

// The name the settings are kept under, from the first frame on; empty when none are kept.
const std::string& keptSettingsName();

// What went wrong with the settings since the last call, each said once, in words for the
// student (where they are kept and the system's cause).
std::vector<std::string> takeSettingsProblems();
