#include "tests/app/gui_harness.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

GuiHarness::GuiHarness() : application(Application::start()) {
    if (!application) throw std::runtime_error(std::string("no window: ") + SDL_GetError());
    // Tests must not depend on, or leave behind, window positions of earlier runs.
    ImGui::GetIO().IniFilename = nullptr;
    // Passes run far faster than a user clicks: two presses on one spot are two single clicks,
    // never a double click (which would turn a drag field into a text field).
    ImGui::GetIO().MouseDoubleClickTime = 0.0f;
    GImGui->TestEngineHookItems = true;
    pass(2);
}

void GuiHarness::pass(int count) {
    for (int i = 0; i < count; ++i) {
        recordedItems().clear();
        application->runPass();
    }
}

RecordedItem GuiHarness::item(const std::string& label) const {
    for (const RecordedItem& recorded : recordedItems())
        if (recorded.label == label) return recorded;
    ADD_FAILURE() << "no widget labelled \"" << label << "\" in the last frame";
    return {};
}

bool GuiHarness::shows(const std::string& label) const {
    for (const RecordedItem& recorded : recordedItems())
        if (recorded.label == label) return true;
    return false;
}

void GuiHarness::moveMouse(ImVec2 position) {
    ImGui::GetIO().AddMousePosEvent(position.x, position.y);
    pass();
}

void GuiHarness::setButton(bool down) {
    ImGui::GetIO().AddMouseButtonEvent(ImGuiMouseButton_Left, down);
    pass();
}

void GuiHarness::click(const std::string& label) {
    moveMouse(item(label).rect.GetCenter());
    setButton(true);
    setButton(false);
    pass(); // the frame that shows what the press changed
}

void GuiHarness::drag(const std::string& label, float dx) {
    const ImVec2 start = item(label).rect.GetCenter();
    moveMouse(start);
    setButton(true);
    constexpr int STEPS = 4;
    for (int i = 1; i <= STEPS; ++i)
        moveMouse(ImVec2(start.x + dx * static_cast<float>(i) / STEPS, start.y));
    setButton(false);
    pass();
}

void GuiHarness::type(const std::string& text) {
    for (char c : text)
        ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
    pass();
}

void GuiHarness::pressKey(ImGuiKey key, ImGuiKey modifier) {
    ImGuiIO& io = ImGui::GetIO();
    if (modifier != ImGuiKey_None) io.AddKeyEvent(modifier, true);
    io.AddKeyEvent(key, true);
    pass();
    io.AddKeyEvent(key, false);
    if (modifier != ImGuiKey_None) io.AddKeyEvent(modifier, false);
    pass();
}

// Paints the last frame again without presenting it: the renderer's pixels are only defined
// between drawing and presenting.
void GuiHarness::screenshot(const std::string& path) {
    application->gui.paint();
    SDL_Surface* pixels = SDL_RenderReadPixels(&application->renderer, nullptr);
    ASSERT_NE(pixels, nullptr) << SDL_GetError();
    EXPECT_TRUE(SDL_SaveBMP(pixels, path.c_str())) << SDL_GetError();
    SDL_DestroySurface(pixels);
}
