// Share Link and the programs that come by link (app/control/share_link.h): the editor's program
// with the settings it is read under goes out; a linked program comes into the editor after the
// first frame has restored the student's own text, which is put aside beside the settings first.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/gui.h"
#include "app/host.h"
#include "app/kept_settings.h"

namespace {

// The settings a program is read under: its syntax, its numbers' radix and the CPU rules.
constexpr std::string_view SHARED_SETTINGS[] = {"ExtendedSyntax=", "Radix=", "CpuRules="};

bool isSharedSetting(std::string_view line) {
    for (const std::string_view key : SHARED_SETTINGS)
        if (line.substr(0, key.size()) == key) return true;
    return false;
}

} // namespace

SharedProgram Gui::editorProgram() const {
    std::string settings;
    state.editor.writeSettings(settings, simulator);
    state.registerView.writeSettings(settings, simulator);
    SharedProgram program{"", state.editor.codeBuffer};
    std::string_view lines = settings;
    while (!lines.empty()) {
        const std::string_view line = lines.substr(0, lines.find('\n') + 1);
        if (isSharedSetting(line)) program.settings += line;
        lines.remove_prefix(line.size());
    }
    return program;
}

void Gui::shareEditorProgram() {
    const std::string notice = host::shareProgram(state.editor.sharePage, editorProgram());
    if (!notice.empty()) state.windowNotices.push_back(notice);
}

bool Gui::openLink(const std::string& link) {
    try {
        std::optional<SharedProgram> program = readShareLink(link, CodeEditor::MAX_CODE_LENGTH);
        if (!program) return false;
        pendingShared = std::move(*program);
    } catch (const ShareLinkError& error) {
        state.windowNotices.push_back(std::string("This link holds no program Kestrin can read: ") +
                                      error.what() + ".");
    }
    return true;
}

// Called in the frame after the editor's own text was restored.
void Gui::putSharedIntoEditor() {
    const SharedProgram program = *std::exchange(pendingShared, std::nullopt);
    CodeEditor& editor = state.editor;
    if (!editor.codeBuffer.empty() && editor.codeBuffer != program.text && !keptSettingsName().empty()) {
        const std::string aside = host::nameBeside(keptSettingsName(), "editor-before-link.asm");
        if (const std::optional<std::string> cause = host::keep(aside, editor.codeBuffer)) {
            state.windowNotices.push_back("Your own text in the editor could not be put aside in " + aside +
                                          " (" + *cause + "); the linked program was not opened.");
            return;
        }
        state.windowNotices.push_back("The linked program is in the editor; your own text is kept in " +
                                      aside + ".");
    }
    std::string_view lines = program.settings;
    while (!lines.empty()) {
        const std::string_view line = lines.substr(0, lines.find('\n'));
        if (isSharedSetting(line))
            state.forEachKeptPanel([&](auto& panel) { panel.readSetting(line, state.requests); });
        lines.remove_prefix(std::min(lines.size(), line.size() + 1));
    }
    editor.codeBuffer = program.text.substr(0, CodeEditor::MAX_CODE_LENGTH);
    editor.filePath.clear();
    editor.savedText.clear();
    editor.showCodeEditor = true;
    ImGui::MarkIniSettingsDirty();
}
