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
//     LabPins=01 80          output ports the Lab panel lists before they are written
//     LabDigits=01           output ports it shows as a seven-segment digit
//     LabInputs=81:3F        input ports with their switches
//     StopAtRst=1            RST 1 ends a run (none when absent)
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

// "01 80" or "81:3F 82:00": ports, each with its value where one is given. Stops at the first
// word that is not one (a port of three digits is not read as two ports).
template <typename Take> void readPorts(const char* text, bool withValues, Take take) {
    unsigned port = 0, value = 0;
    int used = 0;
    while ((withValues ? std::sscanf(text, " %2x:%2x%n", &port, &value, &used) == 2
                       : std::sscanf(text, " %2x%n", &port, &used) == 1) &&
           (text[used] == ' ' || text[used] == '\0')) {
        take(static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(value));
        text += used;
    }
}

void readLabSetting(Gui& gui, const char* line) {
    int number = -1;
    if (std::strncmp(line, "LabPins=", 8) == 0)
        readPorts(line + 8, false,
                  [&](std::uint8_t port, std::uint8_t) { gui.lab.pinnedOutputs.insert(port); });
    if (std::strncmp(line, "LabDigits=", 10) == 0)
        readPorts(line + 10, false,
                  [&](std::uint8_t port, std::uint8_t) { gui.lab.digitPorts.insert(port); });
    if (std::strncmp(line, "LabInputs=", 10) == 0)
        readPorts(line + 10, true,
                  [&](std::uint8_t port, std::uint8_t value) { gui.requests.setInputPort(port, value); });
    if (std::sscanf(line, "StopAtRst=%d", &number) == 1 && number >= 0 && number <= 7)
        gui.requests.setStopAtRestart(static_cast<std::uint8_t>(number));
}

// "01 80", or with values "81:3F 82:00": the ports, blank-separated.
std::string portList(const std::set<std::uint8_t>& ports) {
    std::string list;
    char entry[4];
    for (const std::uint8_t port : ports) {
        std::snprintf(entry, sizeof entry, "%02X", port);
        list += (list.empty() ? "" : " ") + std::string(entry);
    }
    return list;
}

std::string inputList(const PortLatches& ports) {
    std::string list;
    char entry[8];
    for (std::size_t port = 0; port < ports.inputs.size(); ++port) {
        if (!ports.inputs[port]) continue;
        std::snprintf(entry, sizeof entry, "%02zX:%02X", port, unsigned{*ports.inputs[port]});
        list += (list.empty() ? "" : " ") + std::string(entry);
    }
    return list;
}

void writeLabSettings(const Gui& gui, ImGuiTextBuffer* out) {
    out->appendf("LabPins=%s\n", portList(gui.lab.pinnedOutputs).c_str());
    out->appendf("LabDigits=%s\n", portList(gui.lab.digitPorts).c_str());
    out->appendf("LabInputs=%s\n", inputList(gui.simulator.ports()).c_str());
    if (const auto number = gui.simulator.stopAtRestart()) out->appendf("StopAtRst=%u\n", unsigned{*number});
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
    readLabSetting(gui, line);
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
    out->appendf("EditorSaved=%d\n", gui.editor.hasUnsavedText() ? 0 : 1);
    writeLabSettings(gui, out);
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
// settings are kept in the settings file of app/settings_location.h.
bool Gui::init() {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext(nullptr);
    addSettingsHandler(*this);
    // Every control can be reached from the keyboard: Tab and the arrows move the focus (drawn as a
    // frame around the control), Space or Enter presses, Ctrl+Tab goes to the next window.
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    addWindowFonts();
    useSettingsFile();
    ImGui_ImplSDL3_InitForSDLRenderer(&window, &renderer);
    ImGui_ImplSDLRenderer3_Init(&renderer);
    baseStyle = ImGui::GetStyle();
    if (const char* programFolder = SDL_GetBasePath())
        help.examplesFolder = findExamplesFolder(programFolder);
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
void Gui::answerNextDialog(FileChoice::Purpose purpose, std::string path) {
    (purpose == FileChoice::Purpose::SAVE ? scriptedSave : scriptedOpen) = std::move(path);
}

void Gui::ask(FileChoice& choice, FileChoice::Purpose purpose, FileChoice::Files files) {
    std::optional<std::string>& scripted = purpose == FileChoice::Purpose::SAVE ? scriptedSave : scriptedOpen;
    if (scripted) choice.answerNextWith(*std::exchange(scripted, std::nullopt));
    choice.ask(window, purpose, files);
}

void Gui::drawCloseQuestion() {
    constexpr const char* TITLE = "Unsaved code";
    if (askBeforeClosing && !ImGui::IsPopupOpen(TITLE)) ImGui::OpenPopup(TITLE);
    if (!ImGui::BeginPopupModal(TITLE, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::Text("The code editor holds text that is not saved to a file.");
    ImGui::TextDisabled("Kestrin keeps it for its next start, but no file of yours holds it.");
    if (ImGui::Button("Save and Close")) {
        if (editor.filePath.empty()) {
            closeAfterSave = true;
            ask(saveChoice, FileChoice::Purpose::SAVE);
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

// The memory file kestrin-run --save-memory writes, from the same writer.
void Gui::saveMemoryFile(const std::string& path) {
    try {
        writeFileAtomically(path, [this](std::ostream& out) { simulator.memory().saveToStream(out); });
        memoryPanel.memoryFileFailed = false;
        memoryPanel.memoryFileMessage = "Saved memory to " + path;
    } catch (const FileWriteError& error) {
        memoryPanel.memoryFileFailed = true;
        memoryPanel.memoryFileMessage = "Cannot write " + path + ": " + error.cause();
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
    if (std::exchange(requests.openFileDialog, false)) ask(fileChoice, FileChoice::Purpose::OPEN);
    if (std::exchange(requests.saveFileDialog, false)) {
        if (editor.filePath.empty())
            ask(saveChoice, FileChoice::Purpose::SAVE);
        else
            saveEditorText(editor.filePath);
    }
    if (std::exchange(requests.saveAsDialog, false)) ask(saveChoice, FileChoice::Purpose::SAVE);
    if (const std::optional<float> factor = std::exchange(requests.zoom, std::nullopt)) zoom(*factor);
    if (std::optional<std::string> path = fileChoice.take()) requests.chooseFile(std::move(*path));
    if (std::optional<std::string> path = saveChoice.take()) {
        saveEditorText(*path);
        if (std::exchange(closeAfterSave, false) && !editor.saveFailed) confirmClose();
    } else if (closeAfterSave && !saveChoice.isAsking()) {
        closeAfterSave = false; // the dialog was cancelled: the window stays
    }
    if (std::exchange(requests.saveHexDialog, false) && program.fileLoaded)
        ask(hexChoice, FileChoice::Purpose::SAVE);
    if (std::optional<std::string> path = hexChoice.take()) saveProgramHex(*path);
    if (std::exchange(requests.loadMemoryDialog, false))
        ask(memoryLoadChoice, FileChoice::Purpose::OPEN, FileChoice::Files::MEMORY);
    if (std::exchange(requests.saveMemoryDialog, false))
        ask(memorySaveChoice, FileChoice::Purpose::SAVE, FileChoice::Files::MEMORY);
    if (std::optional<std::string> path = memoryLoadChoice.take()) requests.loadMemoryFile(std::move(*path));
    if (std::optional<std::string> path = memorySaveChoice.take()) saveMemoryFile(*path);
}
