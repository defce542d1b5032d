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
