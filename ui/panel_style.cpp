#include "ui/panel_style.h"

#include <string>

namespace {

// UTF-8 continuation bytes (10xxxxxx) belong to the character before them.
bool startsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

} // namespace

void textKeepingEnd(const std::string& text) {
    const float room = ImGui::GetContentRegionAvail().x;
    if (ImGui::CalcTextSize(text.c_str()).x <= room) {
        ImGui::TextUnformatted(text.c_str());
        return;
    }
    const float ellipsis = ImGui::CalcTextSize("...").x;
    std::size_t start = 0;
    while (start < text.size() && ImGui::CalcTextSize(text.c_str() + start).x + ellipsis > room) {
        ++start;
        while (start < text.size() && !startsCharacter(text[start]))
            ++start;
    }
    ImGui::TextUnformatted(("..." + text.substr(start)).c_str());
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text.c_str());
}

bool beginCentredWindow(const char* title, bool* open, ImVec2 displayShare) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowSize(ImVec2(display.x * displayShare.x, display.y * displayShare.y),
                             ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_FirstUseEver,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(1.0f);
    return ImGui::Begin(title, open);
}

bool buttonWithTooltip(const char* label, const char* tooltip) {
    const bool pressed = ImGui::Button(label);
    ImGui::SetItemTooltip("%s", tooltip);
    return pressed;
}
