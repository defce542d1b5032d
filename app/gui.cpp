#include "app/gui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_internal.h>

#include "app/control/examples.h"
#include "app/fonts.h"
#include "app/host.h"
#include "app/kept_settings.h"
#include "asm/intel_hex.h"
#include "io/file_writer.h"
#include "io/same_file.h"
#include "ui/panels.h"

namespace {

// The settings kept between runs, in the library's settings file beside the window positions:
//     [Kestrin][Settings]
//     ExtendedSyntax=1
//     ...
// one panel's lines after another (see each panel's readSetting in app/control/gui_state.h).
constexpr const char* SETTINGS_ENTRY = "Settings";

// The one entry there is; any other name is not read.
void* openSettings(ImGuiContext*, ImGuiSettingsHandler* handler, const char* name) {
    return std::strcmp(name, SETTINGS_ENTRY) == 0 ? handler->UserData : nullptr;
}

void readSetting(ImGuiContext*, ImGuiSettingsHandler* handler, void*, const char* line) {
    GuiState& state = static_cast<Gui*>(handler->UserData)->state;
    state.forEachKeptPanel([&](auto& panel) { panel.readSetting(line, state.requests); });
}

void writeSettings(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out) {
    Gui& gui = *static_cast<Gui*>(handler->UserData);
    std::string lines = "[" + std::string(handler->TypeName) + "][" + SETTINGS_ENTRY + "]\n";
    gui.state.forEachKeptPanel([&](const auto& panel) { panel.writeSettings(lines, gui.simulator); });
    out->append(lines.c_str());
    out->append("\n");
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
// settings are kept as app/kept_settings.h says.
bool Gui::init() {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext(nullptr);
    addSettingsHandler(*this);
    // Every control can be reached from the keyboard: Tab and the arrows move the focus (drawn as a
    // frame around the control), Space or Enter presses, Ctrl+Tab goes to the next window.
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    addWindowFonts();
    useKeptSettings();
    ImGui_ImplSDL3_InitForSDLRenderer(&window, &renderer);
    ImGui_ImplSDLRenderer3_Init(&renderer);
    baseStyle = ImGui::GetStyle();
    if (const char* programFolder = SDL_GetBasePath())
        state.help.examplesFolder = findExamplesFolder(programFolder);
    return true;
}

void Gui::shutdown() {
    keepEditorText(true);
    saveKeptSettings(true);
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
    const float scale = std::clamp(content, 0.5f, 4.0f) * state.zoom.fontZoom;
    if (scale == appliedScale) return;
    appliedScale = scale;
    ImGuiStyle& style = ImGui::GetStyle();
    style = baseStyle;
    style.ScaleAllSizes(scale);
    ImGui::GetIO().FontGlobalScale = scale;
}

void Gui::zoom(float factor) {
    float& fontZoom = state.zoom.fontZoom;
    const float zoomed = factor == 0 ? 1.0f : std::clamp(fontZoom * factor, MIN_ZOOM, MAX_ZOOM);
    if (zoomed == fontZoom) return;
    fontZoom = zoomed;
    ImGui::MarkIniSettingsDirty(); // the zoom is kept between runs
}

void Gui::newFrame() {
    prepareKeptSettings();
    applyScale();
    ImGui_ImplSDLRenderer3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    if (!editorTextRestored) restoreEditorText(keptSettingsName()); // after the settings
    if (editorTextRestored && pendingShared) putSharedIntoEditor();
    keepEditorText(false);
    saveKeptSettings(false);
    for (std::string& problem : takeSettingsProblems())
        state.windowNotices.push_back(std::move(problem));
}

// The editor's text is kept beside the settings; a played script keeps nothing.
void Gui::restoreEditorText(const std::string& settingsName) {
    editorTextRestored = true;
    if (settingsName.empty()) return;
    keptTextPath = host::nameBeside(settingsName, "editor.asm");
    CodeEditor& editor = state.editor;
    const host::KeptText kept = host::readKept(keptTextPath, CodeEditor::MAX_CODE_LENGTH);
    if (kept.unreadable()) {
        state.windowNotices.push_back("The editor's text of the last run could not be read from " +
                                      keptTextPath + " (" + kept.cause + "); it is left as it is.");
        keptTextPath.clear();
        return;
    }
    if (!kept.text) return;
    editor.codeBuffer = *kept.text;
    keptText = editor.codeBuffer;
    if (editor.keptTextWasSaved) editor.savedText = editor.codeBuffer;
}

// Written at most every host::KEEP_TEXT_EVERY_MS while the student types, and once more at the end.
void Gui::keepEditorText(bool now) {
    const std::string& text = state.editor.codeBuffer;
    if (keptTextPath.empty() || text == keptText) return;
    if (!now && SDL_GetTicks() - keptTicks < host::KEEP_TEXT_EVERY_MS) return;
    keptTicks = SDL_GetTicks();
    if (const std::optional<std::string> cause = host::keep(keptTextPath, text)) {
        state.windowNotices.push_back("The editor's text cannot be kept for the next run in " + keptTextPath +
                                      " (" + *cause + "); save it to a file.");
        keptTextPath.clear();
        return;
    }
    keptText = text;
}

bool Gui::mayClose() {
    if (closeConfirmed || !state.editor.hasUnsavedText()) return true;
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
    // In the middle of the window and never wider than it: on a small screen at a large zoom the
    // text wraps and the buttons go under each other.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), display);
    if (!ImGui::BeginPopupModal(TITLE, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    const float widest = display.x - ImGui::GetStyle().WindowPadding.x * 2;
    ImGui::PushTextWrapPos(std::min(widest, ImGui::GetFontSize() * 36));
    ImGui::TextUnformatted("The code editor holds text that is not saved to a file.");
    ImGui::TextDisabled("Kestrin keeps it for its next start, but no file of yours holds it.");
    ImGui::PopTextWrapPos();
    const auto besideIfFits = [&](const char* next) {
        const float width = ImGui::CalcTextSize(next).x + ImGui::GetStyle().FramePadding.x * 2;
        const float right =
            ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetStyle().ItemSpacing.x;
        if (right + width <= display.x - ImGui::GetStyle().WindowPadding.x) ImGui::SameLine();
    };
    if (ImGui::Button("Save and Close")) {
        if (state.editor.filePath.empty()) {
            closeAfterSave = true;
            ask(saveChoice, FileChoice::Purpose::SAVE);
        } else {
            saveEditorText(state.editor.filePath);
            if (!state.report.editorSave.failed) confirmClose();
        }
        askBeforeClosing = false;
        ImGui::CloseCurrentPopup();
    }
    besideIfFits("Close without Saving");
    if (ImGui::Button("Close without Saving")) {
        confirmClose();
        ImGui::CloseCurrentPopup();
    }
    besideIfFits("Cancel");
    if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
        askBeforeClosing = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void Gui::draw() {
    drawMainWindow(state, simulator);
    drawCloseQuestion();
    drawOwnChooser();
}

bool Gui::drawLoadProgress(double done) {
    const ImGuiViewport& view = *ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(view.GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // A fixed size: a window that sizes itself stays hidden in its first frame, and a quick load
    // may have no second one.
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextWindowSize(ImVec2(ImGui::GetFontSize() * 36,
                                    ImGui::GetFrameHeightWithSpacing() * 4 + style.WindowPadding.y * 2));
    ImGui::SetNextWindowFocus();
    bool goOn = true;
    if (ImGui::Begin("Loading", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::Text("Loading the program...");
        ImGui::ProgressBar(static_cast<float>(done), ImVec2(-FLT_MIN, 0));
        ImGui::TextDisabled("The program in memory stays until the new one is loaded.");
        if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGuiKey_Escape, false)) goOn = false;
    }
    ImGui::End();
    return goOn;
}

void Gui::render() {
    ImGui::Render();
    paint();
    SDL_RenderPresent(&renderer);
}

void Gui::paint() {
    SDL_SetRenderDrawColor(&renderer, 45, 45, 45, 255);
    SDL_RenderClear(&renderer);
    // On a high-density display (a browser's devicePixelRatio of 2, a Retina screen) ImGui lays
    // out in window coordinates and SDL draws in pixels: the render scale maps one to the other.
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    SDL_SetRenderScale(&renderer, scale.x, scale.y);
    ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), &renderer);
}

// The editor's text as it stands, with an end of line after the last line, written whole or not
// at all: a full disk keeps the old file and says why.
void Gui::saveEditorText(const std::string& path) {
    CodeEditor& editor = state.editor;
    std::string text = editor.codeBuffer;
    if (!text.empty() && text.back() != '\n') text += '\n';
    try {
        writeFileAtomically(path, text);
        state.report.editorSave.succeeded("Saved to " + path);
        editor.filePath = path;
        editor.savedText = editor.codeBuffer;
        host::fileSaved(path, FileChoice::Files::PROGRAMS);
        ImGui::MarkIniSettingsDirty(); // the file is remembered for the next run
    } catch (const FileWriteError& error) {
        state.report.editorSave.failedWith("Cannot write " + path + ": " + error.cause());
    }
}

std::string Gui::wouldOverwriteInput(const std::string& path) const {
    const ProgramSource& program = state.report.program.source;
    if (program.kind == ProgramSource::Kind::FILE && sameFile(path, program.path))
        return "Not saved: " + path + " is the loaded program's file; choose another name.";
    const std::string& memoryFile = state.report.loadedMemoryFile;
    if (!memoryFile.empty() && sameFile(path, memoryFile))
        return "Not saved: " + path + " is the memory file loaded into memory; choose another name.";
    return "";
}

// The bytes of the program in memory, as the last successful load placed them, starting where it
// starts; what the program wrote since is not part of it.
void Gui::saveProgramHex(const std::string& path) {
    OutcomeMessage& outcome = state.report.hexSave;
    if (const std::string refusal = wouldOverwriteInput(path); !refusal.empty()) {
        outcome.failedWith(refusal);
        return;
    }
    const Assembly& loaded = simulator.loadedProgram();
    try {
        writeFileAtomically(path, writeIntelHex(loaded.bytes, loaded.startAddress));
        outcome.succeeded("Saved as Intel HEX to " + path);
        host::fileSaved(path, FileChoice::Files::PROGRAMS);
    } catch (const FileWriteError& error) {
        outcome.failedWith("Cannot write " + path + ": " + error.cause());
    }
}

// The memory file kestrin-run --save-memory writes, from the same writer.
void Gui::saveMemoryFile(const std::string& path) {
    OutcomeMessage& outcome = state.report.memoryFile;
    if (const std::string refusal = wouldOverwriteInput(path); !refusal.empty()) {
        outcome.failedWith(refusal);
        return;
    }
    try {
        writeFileAtomically(path, [this](std::ostream& out) { simulator.memory().saveToStream(out); });
        outcome.succeeded("Saved memory to " + path);
        host::fileSaved(path, FileChoice::Files::MEMORY);
    } catch (const FileWriteError& error) {
        outcome.failedWith("Cannot write " + path + ": " + error.cause());
    }
}

// Standard output or error that can no longer be written (its reader gone, a full disk): the
// stream is pointed at the null device, so narration there stops costing anything and the run
// goes on; the Console panel keeps showing it. Said once.
void Gui::watchConsole() {
    struct Stream {
        std::FILE* file;
        const char* name;
    };
    for (const Stream& stream : {Stream{stdout, "Standard output"}, Stream{stderr, "Standard error"}}) {
        if (!std::ferror(stream.file)) continue;
        if (std::freopen(host::NULL_DEVICE, "w", stream.file) != nullptr) std::clearerr(stream.file);
        std::cout.clear();
        std::cerr.clear();
        state.windowNotices.push_back(
            std::string(stream.name) +
            " cannot be written any more: the narration shows in the Console panel only.");
    }
}
