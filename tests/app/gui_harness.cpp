#include "tests/app/gui_harness.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <imgui_internal.h>

GuiHarness::GuiHarness() : application(Application::start()) {
    if (!application) throw std::runtime_error(std::string("no window: ") + SDL_GetError());
    driver = std::make_unique<WindowDriver>(*application);
    pass(2);
}

namespace {

template <typename Action> void orFail(Action action) {
    try {
        action();
    } catch (const DriverError& error) {
        ADD_FAILURE() << error.what();
    }
}

} // namespace

RecordedItem GuiHarness::item(const std::string& label) const {
    RecordedItem found;
    orFail([&] { found = driver->find(label); });
    return found;
}

void GuiHarness::click(const std::string& label) {
    orFail([&] { driver->click(label); });
}

void GuiHarness::doubleClick(const std::string& label) {
    orFail([&] { driver->doubleClick(label); });
}

void GuiHarness::drag(const std::string& label, float dx) {
    orFail([&] { driver->drag(label, dx); });
}

void GuiHarness::enterProgram(const std::string& text) {
    if (!gui().state.editor.showCodeEditor) click("Open Code Editor");
    click("##sourcecode");
    key("Ctrl+A");
    type(text);
    click("Assemble");
}

void GuiHarness::loadFile(const std::string& path) {
    gui().fileChoice.answerNextWith(path);
    click("Load File");
    ASSERT_TRUE(gui().state.report.program.fileLoaded);
}

void GuiHarness::executeAllUntilPaused() {
    click("Execute All");
    for (int frame = 0; frame < 100 && !gui().state.report.runState.paused; ++frame)
        pass();
    ASSERT_TRUE(gui().state.report.runState.paused);
}

void GuiHarness::type(const std::string& text) {
    orFail([&] { driver->type(text); });
}

void GuiHarness::key(const std::string& chord) {
    orFail([&] { driver->key(chord); });
}

std::string GuiHarness::frameText() {
    ImGuiContext& g = *GImGui;
    // The log starts between frames here, so it is given a window to take its depth from; it
    // belongs to no window afterwards, so that no window's end finishes it.
    g.CurrentWindow = g.Windows[0];
    ImGui::LogToBuffer();
    g.CurrentWindow = nullptr;
    g.LogWindow = nullptr;
    pass();
    const std::string text = g.LogBuffer.c_str();
    ImGui::LogFinish();
    return text;
}

void GuiHarness::screenshot(const std::string& path) {
    orFail([&] { driver->screenshot(path); });
}

ImGuiWindow* GuiHarness::activeWindow(const std::string& name) {
    for (ImGuiWindow* candidate : GImGui->Windows)
        if (std::string(candidate->Name).find(name) != std::string::npos && candidate->Active)
            return candidate;
    return nullptr;
}
