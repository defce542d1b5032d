#include "app/kept_settings.h"

#include <cstdio>
#include <optional>
#include <sstream>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/host.h"

namespace {

std::string nameInUse;
// The settings Kestrin reads and writes (empty: none, as while a script plays), whether they may
// be written, and the problems not yet reported.
std::string settingsInUse;
bool settingsWritable = true;
std::vector<std::string> problems;

void report(const std::string& problem) {
    std::fprintf(stderr, "kestrin: %s\n", problem.c_str());
    problems.push_back(problem);
}

// The lines of settings taken over from an earlier version, without the editor's file and
// whether its text was saved there: those name a file of the student's, and a settings file
// found in the working folder may have been planted by anyone.
std::string withoutEditorFile(const std::string& text) {
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("EditorFile=", 0) != 0 && line.rfind("EditorSaved=", 0) != 0) kept += line + "\n";
    return kept;
}

// The text read from name, or none when it cannot be used (which is reported).
std::optional<std::string> usable(const std::string& name, const host::KeptText& kept,
                                  const char* consequence) {
    std::string cause = kept.cause;
    if (kept.text && kept.text->find('\0') != std::string::npos) cause = "not a text file";
    if (cause.empty()) return kept.text;
    report("Settings could not be read from " + name + " (" + cause + ")" + consequence);
    return std::nullopt;
}

// The settings kept, or those an earlier version left; none when neither can be had. Kept
// settings that cannot be read are left as they are from then on.
std::optional<std::string> readSettings() {
    const host::KeptText kept = host::readKept(settingsInUse, MAX_SETTINGS_BYTES);
    if (kept.text || kept.unreadable()) {
        std::optional<std::string> text =
            usable(settingsInUse, kept, "; the file is left as it is and not replaced.");
        settingsWritable = text.has_value();
        return text;
    }
    const std::string earlier = host::earlierSettingsName();
    if (earlier.empty()) return std::nullopt;
    const std::optional<std::string> text = usable(earlier, host::readKept(earlier, MAX_SETTINGS_BYTES), ".");
    if (!text) return std::nullopt;
    // Settings read from an earlier version are kept in the new place at the next save.
    ImGui::MarkIniSettingsDirty();
    return withoutEditorFile(*text);
}

} // namespace

void useKeptSettings() {
    nameInUse = host::settingsName();
    ImGui::GetIO().IniFilename = nameInUse.empty() ? nullptr : nameInUse.c_str();
}

void prepareKeptSettings() {
    ImGuiContext& context = *GImGui;
    if (context.SettingsLoaded) return;
    // A new context: nothing of an earlier one's settings carries over.
    settingsInUse.clear();
    settingsWritable = true;
    if (context.IO.IniFilename == nullptr) return;
    // From here on the settings are Kestrin's to read and write; the library only keeps them.
    settingsInUse = context.IO.IniFilename;
    context.IO.IniFilename = nullptr;
    if (const std::optional<std::string> cause = host::prepareKeeping(settingsInUse))
        report("Settings are not kept: " + *cause + ".");
    if (const std::optional<std::string> text = readSettings())
        ImGui::LoadIniSettingsFromMemory(text->data(), text->size());
}

void saveKeptSettings(bool now) {
    ImGuiIO& io = ImGui::GetIO();
    if (!io.WantSaveIniSettings && !now) return;
    io.WantSaveIniSettings = false;
    if (settingsInUse.empty() || !settingsWritable) return;
    if (const std::optional<std::string> cause =
            host::keep(settingsInUse, ImGui::SaveIniSettingsToMemory())) {
        settingsWritable = false; // said once; the settings of this run are not kept
        report("Settings could not be saved to " + settingsInUse + " (" + *cause + ").");
    }
}

const std::string& keptSettingsName() {
    return settingsInUse;
}

std::vector<std::string> takeSettingsProblems() {
    return std::exchange(problems, {});
}
