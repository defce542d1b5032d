#pragma once
// What ImGui laid out in the last frames, recorded through its test-engine hooks: each item's id,
// label and rectangle in screen coordinates.

#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

struct RecordedItem {
    ImGuiID id = 0;
    std::string label;
    ImRect rect;
};

// The items recorded since the last clear, in the order they were laid out.
std::vector<RecordedItem>& recordedItems();
