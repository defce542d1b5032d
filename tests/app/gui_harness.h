#pragma once
// Runs the real application (window, simulator, Gui) pass by pass, headless under the dummy video
// driver, and works its widgets the way a user does: the mouse pressed and released over a
// widget found by its label, characters typed into the focused field.

#include <memory>
#include <string>

#include "app/application.h"
#include "tests/app/item_recorder.h"

class GuiHarness {
  public:
    GuiHarness();

    // Runs whole passes of the main loop: events, run control, one frame.
    void pass(int count = 1);
    // The widget with this label in the last frame; fails the test when there is none.
    RecordedItem item(const std::string& label) const;
    bool shows(const std::string& label) const;
    // Presses and releases the left button over the widget, each on its own pass, then runs one
    // more pass so that the last frame shows the result.
    void click(const std::string& label);
    // Holds the button down over the widget, moves the mouse by dx, and releases it.
    void drag(const std::string& label, float dx);
    void type(const std::string& text);
    void pressKey(ImGuiKey key, ImGuiKey modifier = ImGuiKey_None);
    // Saves the last frame as a BMP file.
    void screenshot(const std::string& path);

    Gui& gui() { return application->gui; }
    kestrin& simulator() { return application->simulator; }
    MainLoopState& loop() { return application->loop; }

  private:
    void moveMouse(ImVec2 position);
    void setButton(bool down);

    std::unique_ptr<Application> application;
};
