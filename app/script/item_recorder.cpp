// ImGui calls these hooks for every item it lays out when compiled with IMGUI_ENABLE_TEST_ENGINE
// and GImGui->TestEngineHookItems is set: first the item's rectangle (before it is clipped), then
// (for most widgets) its label.
#include "app/script/item_recorder.h"

std::vector<RecordedItem>& recordedItems() {
    static std::vector<RecordedItem> items;
    return items;
}

void ImGuiTestEngineHook_ItemAdd(ImGuiContext* context, ImGuiID id, const ImRect& rect,
                                 const ImGuiLastItemData*) {
    const ImGuiWindow* window = context->CurrentWindow;
    const bool visible = window != nullptr && window->ClipRect.Contains(rect.GetCenter());
    ImGuiWindow* current = context->CurrentWindow;
    recordedItems().push_back(
        {id, "", rect, current != nullptr ? current->RootWindow : nullptr, current, visible});
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID id, const char* label, ImGuiItemStatusFlags) {
    std::vector<RecordedItem>& items = recordedItems();
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (item->id == id) {
            item->label = label != nullptr ? label : "";
            return;
        }
    }
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) {
    return nullptr;
}
