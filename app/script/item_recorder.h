#pragma once
// What ImGui laid out in the last frame, recorded through its test-engine hooks (compiled in,
// and switched on by the script player and the tests): each item's id, label, rectangle in
// screen coordinates, the window it was laid out in and the top-level window that holds it, and
// whether it is in view.

#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

struct RecordedItem {
    ImGuiID id = 0;
    std::string label;
    ImRect rect;
    ImGuiWindow* rootWindow = nullptr;
    // The window (or child) whose scrolling moves the item.
    ImGuiWindow* window = nullptr;
    bool visible = false;
};

// The items recorded since the last clear, in the order they were laid out.
std::vector<RecordedItem>& recordedItems();
