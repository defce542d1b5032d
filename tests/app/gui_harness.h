#pragma once
// Runs the real application (window, simulator, Gui) pass by pass, headless under the dummy video
// driver, and works its widgets through the same driver as kestrin --script: the mouse pressed
// and released over a widget found by its label, characters and keys typed. A widget that cannot
// be worked fails the test.

#include <memory>
#include <string>

#include "app/script/window_driver.h"

class GuiHarness {
  public:
    GuiHarness();

    void pass(int count = 1) { driver->pass(count); }
    bool shows(const std::string& label) const { return driver->shows(label); }
    RecordedItem item(const std::string& label) const;
    // The active window (or child window) whose name contains name, or null.
    static ImGuiWindow* activeWindow(const std::string& name);
    void click(const std::string& label);
    void rightClick(const std::string& label) { driver->click(label, ImGuiMouseButton_Right); }
    void doubleClick(const std::string& label);
    void hover(const std::string& label) { driver->hover(label); }
    void drag(const std::string& label, float dx);
    void type(const std::string& text);
    void key(const std::string& chord);
    void screenshot(const std::string& path);
    // Every text the next frame draws (plain text items included, which have no id to find them
    // by), through ImGui's own log.
    std::string frameText();
    // Opens the code editor if needed, replaces its text with text and presses Assemble.
    void enterProgram(const std::string& text);
    // Load File of the program at path, chosen as the student chooses it; the test fails unless it loads.
    void loadFile(const std::string& path);
    // Execute All, then frames until a breakpoint or a watchpoint pauses the run; failing after 100.
    void executeAllUntilPaused();

    Gui& gui() { return application->gui; }
    kestrin& simulator() { return application->simulator; }
    MainLoopState& loop() { return application->loop; }
    WindowDriver& windowDriver() { return *driver; }

  private:
    std::unique_ptr<Application> application;
    std::unique_ptr<WindowDriver> driver;
};
