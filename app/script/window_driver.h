#pragma once
// Works the real window the way a user does, pass by pass: the mouse pressed and released over a
// widget found by its label, characters and keys typed, screenshots taken. The script player
// (kestrin --script) and the window tests share it.

#include <functional>
#include <string>

#include "app/application.h"
#include "app/script/item_recorder.h"
#include "app/script/script_text.h"

// A widget that cannot be found or pressed, a key that has no name, text with no field to go to.
class DriverError : public ScriptError {
    using ScriptError::ScriptError;
};

class WindowDriver {
  public:
    // Switches on item recording, leaves no window settings behind, and plays Play's clock at
    // 60 passes a second whatever the machine's speed.
    explicit WindowDriver(Application& application);

    // Runs whole passes of the main loop: events, run control, one frame.
    void pass(int count = 1);
    // Lets the window run as it does for a user for this many seconds of real time: passes when
    // they are due, sleeping between them, Play's clock the real one.
    void runInRealTime(double seconds);
    // The one widget whose label is LABEL (the text before any "##"), or whose hidden id is LABEL
    // (with its "##"), in the last frame.
    const RecordedItem& find(const std::string& label) const;
    bool shows(const std::string& label) const;
    // Presses and releases the left button over the widget, each on its own pass, then runs two
    // more passes so that the last frame shows the result. The widget must be in view and not
    // covered by another window.
    void click(const std::string& label, ImGuiMouseButton button = ImGuiMouseButton_Left);
    // Two presses of the left button on the widget, as a user's double click.
    void doubleClick(const std::string& label);
    // Moves the mouse over the widget and lets its tooltip appear.
    void hover(const std::string& label);
    // Holds the button down over the widget, moves the mouse by dx, and releases it.
    void drag(const std::string& label, float dx);
    // Types into the focused text field; a line feed is the Enter key, a tab the Tab key.
    void type(const std::string& text);
    // A key or a chord such as "Enter", "F5", "Ctrl+Enter", "Ctrl+Shift+A".
    void key(const std::string& chord);
    void pressKey(ImGuiKey key, ImGuiKeyChord modifiers = 0);
    // Saves the last frame as a BMP file.
    void screenshot(const std::string& path);

    Application& application;
    // Called before every pass; the script player stops a script from here (a signal, its time
    // limit), however many passes a command asked for.
    std::function<void()> beforePass;

  private:
    bool movesSystemPointer = false;
    void moveMouse(ImVec2 position);
    void setButton(bool down, ImGuiMouseButton button = ImGuiMouseButton_Left);
    void scrollIntoView(const RecordedItem& item);
    // Moves the mouse onto the widget and checks that no other window covers it there.
    void pointAt(const std::string& label);
    void typeCharacters(const std::string& text);
};

// "Ctrl+Enter" and the like as an ImGui key chord; throws DriverError for a name ImGui lacks.
ImGuiKeyChord parseKeyChord(const std::string& chord);
