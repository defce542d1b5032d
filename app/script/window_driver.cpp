#include "app/script/window_driver.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <optional>
#include <string_view>
#include <utility>

#include "io/file_writer.h"
#include "log/excerpt.h"

namespace {

bool sameName(const std::string& a, const char* b) {
    return std::equal(a.begin(), a.end(), b, b + std::char_traits<char>::length(b), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

ImGuiKey namedKey(const std::string& name) {
    for (int key = ImGuiKey_NamedKey_BEGIN; key < ImGuiKey_NamedKey_END; ++key)
        if (sameName(name, ImGui::GetKeyName(static_cast<ImGuiKey>(key)))) return static_cast<ImGuiKey>(key);
    throw DriverError("no key named \"" + excerpt(name) + "\"");
}

// LABEL names a widget by what it shows ("Play", the text before "##") or by its hidden id
// written with its "##" ("##sourcecode").
bool labelMatches(const std::string& label, const std::string& wanted) {
    const std::size_t hidden = label.find("##");
    if (wanted.rfind("##", 0) == 0) return hidden != std::string::npos && label.substr(hidden) == wanted;
    return label.substr(0, hidden) == wanted;
}

} // namespace

ImGuiKeyChord parseKeyChord(const std::string& chord) {
    struct Modifier {
        const char* name;
        ImGuiKey key;
    };
    constexpr Modifier MODIFIERS[] = {
        {"Ctrl", ImGuiMod_Ctrl}, {"Shift", ImGuiMod_Shift}, {"Alt", ImGuiMod_Alt}, {"Super", ImGuiMod_Super}};
    ImGuiKeyChord result = 0;
    std::size_t begin = 0;
    for (std::size_t plus; (plus = chord.find('+', begin)) != std::string::npos && plus + 1 < chord.size();
         begin = plus + 1) {
        const std::string part = chord.substr(begin, plus - begin);
        const auto modifier = std::find_if(std::begin(MODIFIERS), std::end(MODIFIERS),
                                           [&](const Modifier& m) { return sameName(part, m.name); });
        if (modifier == std::end(MODIFIERS)) throw DriverError("no modifier named \"" + excerpt(part) + "\"");
        result |= modifier->key;
    }
    return result | namedKey(chord.substr(begin));
}

WindowDriver::WindowDriver(Application& application) : application(application) {
    // Scripts and tests must not depend on, or leave behind, window positions of earlier runs.
    ImGui::GetIO().IniFilename = nullptr;
    // Passes run far faster than a user clicks: two presses on one spot are two single clicks,
    // never a double click (which would turn a drag field into a text field).
    ImGui::GetIO().MouseDoubleClickTime = 0.0f;
    GImGui->TestEngineHookItems = true;
    application.simulatedPassSeconds = 1.0 / 60;
    const std::string_view video = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    movesSystemPointer = video == "x11" || video == "windows" || video == "cocoa";
}

void WindowDriver::pass(int count) {
    for (int i = 0; i < count; ++i) {
        if (beforePass) beforePass();
        recordedItems().clear();
        application.runPass();
    }
}

void WindowDriver::runInRealTime(double seconds) {
    const std::optional<double> scripted = std::exchange(application.simulatedPassSeconds, std::nullopt);
    const Uint64 end = SDL_GetTicksNS() + static_cast<Uint64>(seconds * 1e9);
    for (Uint64 now = SDL_GetTicksNS(); now < end && application.isRunning(); now = SDL_GetTicksNS()) {
        application.waitForNextPass(static_cast<double>(end - now) / 1e9);
        pass();
    }
    application.simulatedPassSeconds = scripted;
}

const RecordedItem& WindowDriver::find(const std::string& label) const {
    // While a modal window is open, only it and what opens above it (a combo's list) take clicks:
    // the widgets it covers do not count, so its "Save" is found beside the editor's.
    ImGuiWindow* const modal = ImGui::GetTopMostPopupModal();
    const auto reachable = [modal](const RecordedItem& item) {
        return modal == nullptr || item.rootWindow == modal ||
               (item.rootWindow != nullptr && ImGui::IsWindowAbove(item.rootWindow, modal));
    };
    const RecordedItem* found = nullptr;
    for (const RecordedItem& item : recordedItems()) {
        if (!labelMatches(item.label, label) || !reachable(item)) continue;
        if (found != nullptr && found->id != item.id)
            throw DriverError("more than one widget is labelled \"" + excerpt(label) + "\"");
        found = &item;
    }
    if (found == nullptr) throw DriverError("no widget labelled \"" + excerpt(label) + "\"");
    return *found;
}

bool WindowDriver::shows(const std::string& label) const {
    return std::any_of(recordedItems().begin(), recordedItems().end(),
                       [&](const RecordedItem& item) { return labelMatches(item.label, label); });
}

// On X11, Windows and macOS the GUI library reads the system pointer's place every frame while the
// window has the focus, which would undo a position given only to it: there the pointer itself is
// moved too, as a user's hand would. Elsewhere (no display) there is no pointer to move.
void WindowDriver::moveMouse(ImVec2 position) {
    if (movesSystemPointer) SDL_WarpMouseInWindow(&application.window, position.x, position.y);
    ImGui::GetIO().AddMousePosEvent(position.x, position.y);
    pass();
}

void WindowDriver::setButton(bool down, ImGuiMouseButton button) {
    ImGui::GetIO().AddMouseButtonEvent(button, down);
    pass();
}

// As a user scrolls a panel to reach a control below its fold: the item's window is scrolled so
// the item sits in its middle, and the next passes lay it out there.
void WindowDriver::scrollIntoView(const RecordedItem& item) {
    if (item.visible || item.window == nullptr) return;
    ImGuiWindow* window = item.window;
    ImGui::SetScrollFromPosY(window, item.rect.GetCenter().y - window->Pos.y, 0.5f);
    ImGui::SetScrollFromPosX(window, item.rect.GetCenter().x - window->Pos.x, 0.5f);
    pass(2);
}

void WindowDriver::pointAt(const std::string& label) {
    scrollIntoView(find(label));
    RecordedItem target = find(label);
    if (!target.visible) throw DriverError("\"" + excerpt(label) + "\" is scrolled out of view");
    moveMouse(target.rect.GetCenter());
    // A window that sizes itself to its contents may still be moving (a message just appeared in
    // it): the mouse follows the widget until it stays put, as a user's eye would.
    // (Pointing may open what the label also names, a menu's own window: that counts as staying.)
    const auto moved = [&] {
        try {
            const ImVec2 now = find(label).rect.Min;
            return now.x != target.rect.Min.x || now.y != target.rect.Min.y;
        } catch (const DriverError&) {
            return false;
        }
    };
    for (int settle = 0; settle < 4 && moved(); ++settle) {
        target = find(label);
        moveMouse(target.rect.GetCenter());
    }
    // Whatever window ImGui finds under the mouse now is the one the click goes to.
    const ImGuiWindow* hovered = GImGui->HoveredWindow;
    if (hovered == nullptr || hovered->RootWindow != target.rootWindow)
        throw DriverError("\"" + excerpt(label) + "\" is covered by the window \"" +
                          (hovered != nullptr ? hovered->RootWindow->Name : "?") + "\"");
}

void WindowDriver::click(const std::string& label, ImGuiMouseButton button) {
    pointAt(label);
    setButton(true, button);
    setButton(false, button);
    // The main loop carries out the press in the next pass; a window it opens sizes itself in
    // its first frame and shows its widgets in the second.
    pass(2);
}

// ImGui counts a second press within MouseDoubleClickTime as a double click. The passes between a
// script's presses take whatever the machine takes, and the driver otherwise keeps that time at 0
// (two clicks are two clicks): it is opened for the second press only.
void WindowDriver::doubleClick(const std::string& label) {
    pointAt(label);
    setButton(true);
    setButton(false);
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDoubleClickTime = FLT_MAX;
    setButton(true);
    io.MouseDoubleClickTime = 0.0f;
    setButton(false);
    pass(2);
}

// A tooltip shows after the mouse has rested a moment by ImGui's clock, which is the real one.
void WindowDriver::hover(const std::string& label) {
    pointAt(label);
    const Uint64 end = SDL_GetTicks() + static_cast<Uint64>(GImGui->Style.HoverDelayNormal * 1000) + 100;
    while (SDL_GetTicks() < end) {
        SDL_Delay(15);
        pass();
    }
    pass();
}

void WindowDriver::drag(const std::string& label, float dx) {
    const ImVec2 start = find(label).rect.GetCenter();
    moveMouse(start);
    setButton(true);
    constexpr int STEPS = 4;
    for (int i = 1; i <= STEPS; ++i)
        moveMouse(ImVec2(start.x + dx * static_cast<float>(i) / STEPS, start.y));
    setButton(false);
    pass(2);
}

void WindowDriver::typeCharacters(const std::string& text) {
    if (text.empty()) return;
    // Scripts are UTF-8 text, as the editor's buffer is: "Übung" types five characters.
    ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
    pass();
}

void WindowDriver::type(const std::string& text) {
    // A field that a window focuses as it opens (the file chooser's name) is active from the
    // frame after, and ImGui says that it wants text one frame later still.
    for (int frame = 0; frame < 2 && !ImGui::GetIO().WantTextInput; ++frame)
        pass();
    if (!ImGui::GetIO().WantTextInput) throw DriverError("no text field has the keyboard focus");
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\t') continue;
        typeCharacters(text.substr(begin, i - begin));
        pressKey(text[i] == '\n' ? ImGuiKey_Enter : ImGuiKey_Tab);
        begin = i + 1;
    }
    typeCharacters(text.substr(begin));
}

void WindowDriver::key(const std::string& chord) {
    const ImGuiKeyChord parsed = parseKeyChord(chord);
    pressKey(static_cast<ImGuiKey>(parsed & ~ImGuiMod_Mask_), parsed & ImGuiMod_Mask_);
}

void WindowDriver::pressKey(ImGuiKey key, ImGuiKeyChord modifiers) {
    ImGuiIO& io = ImGui::GetIO();
    const ImGuiKey MODIFIER_KEYS[] = {ImGuiMod_Ctrl, ImGuiMod_Shift, ImGuiMod_Alt, ImGuiMod_Super};
    for (ImGuiKey modifier : MODIFIER_KEYS)
        if (modifiers & modifier) io.AddKeyEvent(modifier, true);
    io.AddKeyEvent(key, true);
    pass();
    io.AddKeyEvent(key, false);
    for (ImGuiKey modifier : MODIFIER_KEYS)
        if (modifiers & modifier) io.AddKeyEvent(modifier, false);
    pass();
}

namespace {

// The surface as the bytes of a BMP file, made in memory; empty when SDL cannot make them.
std::string bmpBytes(SDL_Surface& pixels) {
    SDL_IOStream* const bitmap = SDL_IOFromDynamicMem();
    if (bitmap == nullptr) return "";
    std::string bytes;
    if (SDL_SaveBMP_IO(&pixels, bitmap, false)) {
        const auto* data = static_cast<const char*>(SDL_GetPointerProperty(
            SDL_GetIOProperties(bitmap), SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, nullptr));
        if (data != nullptr) bytes.assign(data, static_cast<std::size_t>(SDL_GetIOSize(bitmap)));
    }
    SDL_CloseIO(bitmap);
    return bytes;
}

} // namespace

// Paints the last frame again without presenting it: the renderer's pixels are only defined
// between drawing and presenting. The file is written as Kestrin writes every file.
void WindowDriver::screenshot(const std::string& path) {
    application.gui.paint();
    SDL_Surface* pixels = SDL_RenderReadPixels(&application.renderer, nullptr);
    if (pixels == nullptr) throw DriverError(std::string("cannot read the frame: ") + SDL_GetError());
    const std::string bytes = bmpBytes(*pixels);
    SDL_DestroySurface(pixels);
    if (bytes.empty()) throw DriverError("cannot save " + excerpt(path) + ": " + SDL_GetError());
    try {
        writeFileAtomically(path, bytes);
    } catch (const FileWriteError& error) {
        throw DriverError("cannot save " + excerpt(path) + ": " + error.cause());
    }
}
