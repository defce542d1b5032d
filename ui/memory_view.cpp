// The Memory View: the whole 64 KB with the bytes at PC and SP and the last one written marked.
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <imgui.h>

#include "ui/panel_style.h"
#include "ui/panels.h"

// The whole 64 KB as rows of 16 bytes with their characters; only the rows in view are laid out.
// The header stays while the rows scroll; the bytes at PC, at SP and the last one written are
// marked in three colours. "Go to" scrolls to an address and chooses it for editing.
void drawMemoryView(MemoryPanel& panel, const kestrin& machine) {
    const Memory& memory = machine.memory();
    constexpr std::size_t ROW_BYTES = 16;
    ImGui::BeginChild("MemoryView", ImVec2(0, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened);
    ImGui::Text("Memory View / RAM View");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 3.5f);
    if (ImGui::InputTextWithHint("Go to", "addr", panel.goToText, sizeof panel.goToText,
                                 ImGuiInputTextFlags_CharsHexadecimal | ImGuiInputTextFlags_CharsUppercase |
                                     ImGuiInputTextFlags_EnterReturnsTrue) &&
        panel.goToText[0] != '\0') {
        panel.memoryAddress = static_cast<int>(std::strtoul(panel.goToText, nullptr, 16));
        panel.memoryJumpRow = panel.memoryAddress / static_cast<int>(ROW_BYTES);
    }
    ImGui::SetItemTooltip("Four hex digits, then Enter");
    ImGui::SameLine();
    ImGui::TextColored(ImVec4(PC_BYTE_COLOUR.x, PC_BYTE_COLOUR.y, PC_BYTE_COLOUR.z, 1), "PC");
    ImGui::SameLine();
    ImGui::TextColored(ImVec4(SP_BYTE_COLOUR.x, SP_BYTE_COLOUR.y, SP_BYTE_COLOUR.z, 1), "SP");
    ImGui::SameLine();
    ImGui::TextColored(ImVec4(WRITTEN_BYTE_COLOUR.x, WRITTEN_BYTE_COLOUR.y, WRITTEN_BYTE_COLOUR.z, 1),
                       "written");
    ImGui::Separator();
    ImGui::TextDisabled("Addr   00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  ASCII");

    ImGui::BeginChild("MemoryRows", ImVec2(0, 0));
    const float rowHeight = ImGui::GetTextLineHeightWithSpacing();
    if (panel.memoryJumpRow)
        ImGui::SetScrollY(static_cast<float>(*std::exchange(panel.memoryJumpRow, std::nullopt)) * rowHeight);
    const std::uint16_t pc = machine.registers().pc, sp = machine.registers().sp.get();
    const std::vector<std::uint16_t>& written = machine.lastWrites();
    // No address is -1: nothing was written.
    const int lastWritten = written.empty() ? -1 : written.back();
    const float byteWidth = ImGui::CalcTextSize("00 ").x;
    const int rows = static_cast<int>((memory.size() + ROW_BYTES - 1) / ROW_BYTES);
    ImGuiListClipper clipper;
    clipper.Begin(rows, rowHeight);
    if (panel.memoryViewListsEveryRow) clipper.IncludeItemsByIndex(0, rows);
    char text[8 + ROW_BYTES * 3 + 2 + ROW_BYTES + 1];
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const std::size_t start = static_cast<std::size_t>(row) * ROW_BYTES;
            int length = std::snprintf(text, sizeof text, "%04X:  ", static_cast<unsigned>(start));
            const ImVec2 origin = ImGui::GetCursorScreenPos();
            const float bytesLeft = origin.x + ImGui::CalcTextSize(text).x;
            for (std::size_t i = 0; i < ROW_BYTES; ++i) {
                const auto address = static_cast<std::uint16_t>(start + i);
                length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                                        "%02X ", memory[address]);
                const ImVec4* mark = address == pc            ? &PC_BYTE_COLOUR
                                     : address == sp          ? &SP_BYTE_COLOUR
                                     : address == lastWritten ? &WRITTEN_BYTE_COLOUR
                                                              : nullptr;
                if (mark == nullptr) continue;
                const float x = bytesLeft + byteWidth * static_cast<float>(i);
                ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(x, origin.y),
                                                          ImVec2(x + byteWidth * 0.7f, origin.y + rowHeight),
                                                          ImGui::GetColorU32(*mark));
            }
            text[length++] = ' ';
            for (std::size_t i = 0; i < ROW_BYTES; ++i) {
                const std::uint8_t byte = memory[start + i];
                text[length++] = byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
            }
            text[length] = '\0';
            ImGui::TextUnformatted(text);
        }
    }
    ImGui::EndChild();
    ImGui::EndChild();
}
