// The Memory View: the whole 64 KB with the bytes at PC and SP and the last one written marked.
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <imgui.h>

#include "ui/panel_style.h"
#include "ui/panels.h"

namespace {

constexpr const char* CLEAR_MEMORY_POPUP = "Clear Memory?";

// Clear Memory, Load Memory... and Save Memory..., and what the last of them did. Clearing asks
// first: it takes the program in memory with it.
void drawMemoryFileButtons(const OutcomeMessage& outcome, Requests& requests, WindowRequests& window) {
    if (buttonWithTooltip("Clear Memory", "Sets all 64 KB to 00 (asks first)"))
        ImGui::OpenPopup(CLEAR_MEMORY_POPUP);
    ImGui::SameLine();
    if (buttonWithTooltip("Load Memory...",
                          "Reads a memory file (as kestrin-run --load-memory does) into memory"))
        window.loadMemoryDialog = true;
    ImGui::SameLine();
    if (buttonWithTooltip("Save Memory...",
                          "Writes every non-zero byte to a memory file (as kestrin-run --save-memory does)"))
        window.saveMemoryDialog = true;
    if (!outcome.message.empty()) {
        ImGui::SameLine();
        if (outcome.failed)
            ImGui::TextColored(ERROR_COLOUR, "%s", outcome.message.c_str());
        else
            ImGui::TextDisabled("%s", outcome.message.c_str());
    }
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(CLEAR_MEMORY_POPUP, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted("Set all 64 KB of memory to 00?");
    ImGui::TextUnformatted(
        "The program in memory is cleared too: it is unloaded, and Reload loads it again.");
    ImGui::TextUnformatted("Step Back cannot undo this.");
    if (ImGui::Button("Clear all 64 KB")) {
        requests.clearMemoryConfirmed();
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel##clear-memory") || ImGui::IsKeyPressed(ImGuiKey_Escape, false))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

// The byte being edited in place, over its two digits: Enter writes the hex typed, Escape or a
// click elsewhere leaves the byte as it was.
void drawByteEditor(MemoryPanel& panel, ImVec2 at, float width, Requests& requests) {
    ImGui::SetCursorScreenPos(at);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
    if (std::exchange(panel.focusByte, false)) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(width);
    if (ImGui::InputText("##byteedit", panel.byteText, sizeof panel.byteText,
                         ImGuiInputTextFlags_CharsHexadecimal | ImGuiInputTextFlags_CharsUppercase |
                             ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll)) {
        if (panel.byteText[0] != '\0')
            requests.writeMemory(*panel.editingByte,
                                 static_cast<std::uint8_t>(std::strtoul(panel.byteText, nullptr, 16)));
        panel.editingByte.reset();
    } else if (ImGui::IsItemDeactivated()) {
        panel.editingByte.reset();
    }
    ImGui::PopStyleVar();
}

// The byte's context menu: stop when the program writes it, or reads it; or no more.
void drawByteWatchMenu(std::uint16_t address, const Watchlist& watchlist, Requests& requests) {
    if (!ImGui::BeginPopup("MemoryByteMenu")) return;
    ImGui::TextDisabled("Byte %04X", address);
    for (const auto& [label, kind] : {std::pair{"Stop when the program writes it", Watchpoint::Kind::WRITE},
                                      std::pair{"Stop when the program reads it", Watchpoint::Kind::READ}}) {
        Watchpoint watchpoint;
        watchpoint.kind = kind;
        watchpoint.first = watchpoint.last = address;
        const bool watched = watchlist.contains(watchpoint);
        if (ImGui::MenuItem(label, nullptr, watched))
            watched ? requests.removeWatch(watchpoint) : requests.addWatch(watchpoint);
    }
    ImGui::EndPopup();
}

} // namespace

// The whole 64 KB as rows of 16 bytes with their characters; only the rows in view are laid out.
// The header stays while the rows scroll; the bytes at PC and SP and the last one written are
// marked in three colours. "Go to" scrolls to an address and chooses it for editing; a double
// click on a byte edits it in place.
void drawMemoryView(MemoryPanel& panel, const OutcomeMessage& memoryFile, const kestrin& machine,
                    const Watchlist& watchlist, Requests& requests, WindowRequests& window) {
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
    drawMemoryFileButtons(memoryFile, requests, window);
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
            // The row as one item a script can find ("##mem0010"), under its text.
            char id[12];
            std::snprintf(id, sizeof id, "##mem%04X", static_cast<unsigned>(start));
            ImGui::Selectable(id, false, ImGuiSelectableFlags_AllowOverlap, ImVec2(0, rowHeight));
            if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
                const float column = (ImGui::GetIO().MousePos.x - bytesLeft) / byteWidth;
                if (column >= 0 && column < static_cast<float>(ROW_BYTES)) {
                    panel.watchMenuByte =
                        static_cast<std::uint16_t>(start + static_cast<std::size_t>(column));
                    ImGui::OpenPopup("MemoryByteMenu");
                }
            }
            if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                const float column = (ImGui::GetIO().MousePos.x - bytesLeft) / byteWidth;
                if (column >= 0 && column < static_cast<float>(ROW_BYTES)) {
                    const auto address = static_cast<std::uint16_t>(start + static_cast<std::size_t>(column));
                    panel.editingByte = address;
                    panel.memoryAddress = address;
                    std::snprintf(panel.byteText, sizeof panel.byteText, "%02X", memory[address]);
                    panel.focusByte = true;
                }
            }
            ImGui::SetCursorScreenPos(origin);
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
            if (panel.editingByte && *panel.editingByte / ROW_BYTES == static_cast<std::size_t>(row)) {
                const ImVec2 after = ImGui::GetCursorScreenPos();
                const float x = bytesLeft + byteWidth * static_cast<float>(*panel.editingByte % ROW_BYTES);
                drawByteEditor(panel, ImVec2(x, origin.y), byteWidth, requests);
                ImGui::SetCursorScreenPos(after);
            }
        }
    }
    drawByteWatchMenu(panel.watchMenuByte, watchlist, requests);
    ImGui::EndChild();
    ImGui::EndChild();
}
