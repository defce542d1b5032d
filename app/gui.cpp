#include "app/gui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <utility>

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_internal.h>

#include "app/settings_location.h"
#include "asm/intel_hex.h"
#include "asm/source_file.h"
#include "io/file_writer.h"
#include "ui/panels.h"

namespace {

// The settings kept between runs, in the library's settings file beside the window positions:
//     [Kestrin][Settings]
//     ExtendedSyntax=1
//     CpuRules=intel
//     Zoom=1.25
//     Radix=16
constexpr const char* SETTINGS_ENTRY = "Settings";

struct RulesName {
    CpuRules rules;
    const char* name;
};
constexpr RulesName RULES_NAMES[] = {{CpuRules::KESTRIN, "kestrin"}, {CpuRules::INTEL_8085, "intel"}};

// The one entry there is; any other name is not read.
void* openSettings(ImGuiContext*, ImGuiSettingsHandler* handler, const char* name) {
    return std::strcmp(name, SETTINGS_ENTRY) == 0 ? handler->UserData : nullptr;
}

// Unknown lines and values are skipped: a settings file from another version changes nothing.
void readSetting(ImGuiContext*, ImGuiSettingsHandler* handler, void*, const char* line) {
    Gui& gui = *static_cast<Gui*>(handler->UserData);
    int flag = 0;
    float zoom = 0;
    char name[16] = "";
    if (std::sscanf(line, "Zoom=%f", &zoom) == 1 && zoom >= Gui::MIN_ZOOM && zoom <= Gui::MAX_ZOOM)
        gui.fontZoom = zoom;
    if (std::sscanf(line, "ExtendedSyntax=%d", &flag) == 1) gui.editor.extendedSyntax = flag != 0;
    if (std::sscanf(line, "Radix=%d", &flag) == 1 && (flag == 10 || flag == 16))
        gui.editor.hexadecimalNumbers = flag == 16;
    if (std::strncmp(line, "EditorFile=", 11) == 0) gui.editor.filePath = line + 11;
    if (std::sscanf(line, "EditorSaved=%d", &flag) == 1) gui.keptTextWasSaved = flag != 0;
    if (std::sscanf(line, "CpuRules=%15s", name) == 1)
        for (const RulesName& entry : RULES_NAMES)
            if (std::strcmp(name, entry.name) == 0) gui.requests.setRules(entry.rules);
}

void writeSettings(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out) {
    const Gui& gui = *static_cast<const Gui*>(handler->UserData);
    const char* rules = RULES_NAMES[0].name;
    for (const RulesName& entry : RULES_NAMES)
        if (entry.rules == gui.simulator.rules()) rules = entry.name;
    out->appendf("[%s][%s]\n", handler->TypeName, SETTINGS_ENTRY);
    out->appendf("ExtendedSyntax=%d\n", gui.editor.extendedSyntax ? 1 : 0);
    out->appendf("CpuRules=%s\n", rules);
    out->appendf("Zoom=%.2f\n", static_cast<double>(gui.fontZoom));
    out->appendf("Radix=%d\n", static_cast<int>(gui.editor.radix()));
    if (!gui.editor.filePath.empty()) out->appendf("EditorFile=%s\n", gui.editor.filePath.c_str());
    out->appendf("EditorSaved=%d\n\n", gui.editor.hasUnsavedText() ? 0 : 1);
}

void addSettingsHandler(Gui& gui) {
    ImGuiSettingsHandler handler;
    handler.TypeName = "Kestrin";
    handler.TypeHash = ImHashStr("Kestrin");
    handler.ReadOpenFn = openSettings;
    handler.ReadLineFn = readSetting;
    handler.WriteAllFn = writeSettings;
    handler.UserData = &gui;
    ImGui::AddSettingsHandler(&handler);
}

} // namespace

// The library's defaults apply: dark style, default font; the window placement and Kestrin's
// settings are kept in the settings file of app/settings_location.h.
bool Gui::init() {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext(nullptr);
    addSettingsHandler(*this);
    useSettingsFile();
    ImGui_ImplSDL3_InitForSDLRenderer(&window, &renderer);
    ImGui_ImplSDLRenderer3_Init(&renderer);
    baseStyle = ImGui::GetStyle();
    return true;
}

void Gui::shutdown() {
    keepEditorText(true);
    saveSettingsFile(true);
    ImGui_ImplSDLRenderer3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext(ImGui::GetCurrentContext());
}

bool Gui::processEvent(const SDL_Event& event) {
    return ImGui_ImplSDL3_ProcessEvent(&event);
}

// The display's content scale is what the desktop asks for beyond the pixel density SDL already
// hands the renderer (on a 4K screen set to 200 %, 2). Fonts and sizes follow it and the zoom.
void Gui::applyScale() {
    const float density = SDL_GetWindowPixelDensity(&window);
    const float display = SDL_GetWindowDisplayScale(&window);
    const float content = density > 0 && display > 0 ? display / density : 1.0f;
    const float scale = std::clamp(content, 0.5f, 4.0f) * fontZoom;
    if (scale == appliedScale) return;
    appliedScale = scale;
    ImGuiStyle& style = ImGui::GetStyle();
    style = baseStyle;
    style.ScaleAllSizes(scale);
    ImGui::GetIO().FontGlobalScale = scale;
}

void Gui::zoom(float factor) {
    const float zoomed = factor == 0 ? 1.0f : std::clamp(fontZoom * factor, MIN_ZOOM, MAX_ZOOM);
    if (zoomed == fontZoom) return;
    fontZoom = zoomed;
    ImGui::MarkIniSettingsDirty(); // the zoom is kept between runs
}

void Gui::newFrame() {
    prepareSettingsFile();
    applyScale();
    ImGui_ImplSDLRenderer3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    if (!editorTextRestored) restoreEditorText(settingsFileInUse()); // after the settings
    keepEditorText(false);
    saveSettingsFile(false);
    for (std::string& problem : takeSettingsProblems())
        windowNotices.push_back(std::move(problem));
}

void Gui::restoreEditorText(const std::string& settingsFile) {
    editorTextRestored = true;
    if (settingsFile.empty()) return; // a played script keeps nothing
    keptTextPath = utf8Name(utf8Path(settingsFile).parent_path() / "editor.asm");
    try {
        editor.codeBuffer = readFileBytes(keptTextPath, CodeEditor::MAX_CODE_LENGTH);
        keptText = editor.codeBuffer;
        if (keptTextWasSaved) editor.savedText = editor.codeBuffer;
    } catch (const SourceFileError& error) {
        if (std::filesystem::exists(utf8Path(keptTextPath))) {
            windowNotices.push_back("The editor's text of the last run could not be read from " +
                                    keptTextPath + " (" + error.cause() + "); it is left as it is.");
            keptTextPath.clear();
        }
    }
}

// Written at most every two seconds while the student types, and once more at the end.
void Gui::keepEditorText(bool now) {
    constexpr Uint64 KEEP_EVERY_MS = 2000;
    if (keptTextPath.empty() || editor.codeBuffer == keptText) return;
    if (!now && SDL_GetTicks() - keptTicks < KEEP_EVERY_MS) return;
    keptTicks = SDL_GetTicks();
    try {
        writeFileAtomically(keptTextPath, editor.codeBuffer);
        keptText = editor.codeBuffer;
    } catch (const FileWriteError& error) {
        windowNotices.push_back("The editor's text cannot be kept for the next run in " + keptTextPath +
                                " (" + error.cause() + "); save it to a file.");
        keptTextPath.clear();
    }
}

bool Gui::mayClose() {
    if (closeConfirmed || !editor.hasUnsavedText()) return true;
    askBeforeClosing = true;
    return false;
}

void Gui::confirmClose() {
    closeConfirmed = true;
    askBeforeClosing = false;
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
}

// The editor's text is kept for the next run anyway, but no file holds it: the student may want
// it in one before leaving.
void Gui::drawCloseQuestion() {
    constexpr const char* TITLE = "Unsaved code";
    if (askBeforeClosing && !ImGui::IsPopupOpen(TITLE)) ImGui::OpenPopup(TITLE);
    if (!ImGui::BeginPopupModal(TITLE, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::Text("The code editor holds text that is not saved to a file.");
    ImGui::TextDisabled("Kestrin keeps it for its next start, but no file of yours holds it.");
    if (ImGui::Button("Save and Close")) {
        if (editor.filePath.empty()) {
            closeAfterSave = true;
            saveChoice.ask(window, FileChoice::Purpose::SAVE);
        } else {
            saveEditorText(editor.filePath);
            if (!editor.saveFailed) confirmClose();
        }
        askBeforeClosing = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Close without Saving")) {
        confirmClose();
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
        askBeforeClosing = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void Gui::draw() {
    drawMainWindow(*this, simulator);
    drawCloseQuestion();
}

void Gui::render() {
    ImGui::Render();
    paint();
    SDL_RenderPresent(&renderer);
}

void Gui::paint() {
    SDL_SetRenderDrawColor(&renderer, 45, 45, 45, 255);
    SDL_RenderClear(&renderer);
    ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), &renderer);
}

// The editor's text as it stands, with an end of line after the last line, written whole or not
// at all: a full disk keeps the old file and says why.
void Gui::saveEditorText(const std::string& path) {
    std::string text = editor.codeBuffer;
    if (!text.empty() && text.back() != '\n') text += '\n';
    try {
        writeFileAtomically(path, text);
        editor.saveFailed = false;
        editor.saveMessage = "Saved to " + path;
        editor.filePath = path;
        editor.savedText = editor.codeBuffer;
        ImGui::MarkIniSettingsDirty(); // the file is remembered for the next run
    } catch (const FileWriteError& error) {
        editor.saveFailed = true;
        editor.saveMessage = "Cannot write " + path + ": " + error.cause();
    }
}

// The bytes of the program in memory, as the last successful load placed them, starting where it
// starts; what the program wrote since is not part of it.
void Gui::saveProgramHex(const std::string& path) {
    const Assembly& loaded = simulator.loadedProgram();
    try {
        writeFileAtomically(path, writeIntelHex(loaded.bytes, loaded.startAddress));
        program.hexSaveFailed = false;
        program.hexSaveMessage = "Saved as Intel HEX to " + path;
    } catch (const FileWriteError& error) {
        program.hexSaveFailed = true;
        program.hexSaveMessage = "Cannot write " + path + ": " + error.cause();
    }
}

// Standard output or error that can no longer be written (its reader gone, a full disk): the
// stream is pointed at the null device, so narration there stops costing anything and the run
// goes on; the Console panel keeps showing it. Said once.
void Gui::watchConsole() {
#ifdef _WIN32
    constexpr const char* NULL_DEVICE = "NUL";
#else
    constexpr const char* NULL_DEVICE = "/dev/null";
#endif
    struct Stream {
        std::FILE* file;
        const char* name;
    };
    for (const Stream& stream : {Stream{stdout, "Standard output"}, Stream{stderr, "Standard error"}}) {
        if (!std::ferror(stream.file)) continue;
        if (std::freopen(NULL_DEVICE, "w", stream.file) != nullptr) std::clearerr(stream.file);
        std::cout.clear();
        std::cerr.clear();
        windowNotices.push_back(
            std::string(stream.name) +
            " cannot be written any more: the narration shows in the Console panel only.");
    }
}

void Gui::takeWindowRequests() {
    watchConsole();
    if (std::exchange(requests.openFileDialog, false)) fileChoice.ask(window);
    if (std::exchange(requests.saveFileDialog, false)) {
        if (editor.filePath.empty())
            saveChoice.ask(window, FileChoice::Purpose::SAVE);
        else
            saveEditorText(editor.filePath);
    }
    if (std::exchange(requests.saveAsDialog, false)) saveChoice.ask(window, FileChoice::Purpose::SAVE);
    if (const std::optional<float> factor = std::exchange(requests.zoom, std::nullopt)) zoom(*factor);
    if (std::optional<std::string> path = fileChoice.take()) requests.chooseFile(std::move(*path));
    if (std::optional<std::string> path = saveChoice.take()) {
        saveEditorText(*path);
        if (std::exchange(closeAfterSave, false) && !editor.saveFailed) confirmClose();
    } else if (closeAfterSave && !saveChoice.isAsking()) {
        closeAfterSave = false; // the dialog was cancelled: the window stays
    }
    if (std::exchange(requests.saveHexDialog, false) && program.fileLoaded)
        hexChoice.ask(window, FileChoice::Purpose::SAVE);
    if (std::optional<std::string> path = hexChoice.take()) saveProgramHex(*path);
}
