// The debugger's views: registers with what the last instruction changed, the flags by name with
// the reason for each, the stack, the Memory View and the Console panel.
#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/gui.h"
#include "ui/panel_style.h"

namespace {

struct RegisterCell {
    const char* name;
    unsigned value;
    int digits; // 2 for a register, 4 for a pair, SP and PC
    bool changed;
};

// "2000 = 8192 = 0010 0000 0000 0000": a value in hexadecimal, decimal and binary by nibbles.
std::string threeBases(unsigned value, int digits) {
    char head[32];
    std::snprintf(head, sizeof head, "%0*X hex = %u decimal = ", digits, value, value);
    std::string text = head;
    for (int bit = digits * 4 - 1; bit >= 0; --bit) {
        text += (value >> bit) & 1 ? '1' : '0';
        if (bit % 4 == 0 && bit > 0) text += ' ';
    }
    return text + " binary";
}

// A register's name and value; its hidden id is "##reg<name>", so a script can find it.
void drawCell(const RegisterCell& cell) {
    ImGui::TableNextColumn();
    ImGui::TextDisabled("%s", cell.name);
    ImGui::TableNextColumn();
    char label[24];
    std::snprintf(label, sizeof label, "%0*X##reg%s", cell.digits, cell.value, cell.name);
    if (cell.changed) ImGui::PushStyleColor(ImGuiCol_Text, CHANGED_COLOUR);
    ImGui::Selectable(label, cell.changed);
    if (cell.changed) ImGui::PopStyleColor();
    ImGui::SetItemTooltip("%s = %s%s", cell.name, threeBases(cell.value, cell.digits).c_str(),
                          cell.changed ? "\nchanged by the last instruction" : "");
}

struct FlagCell {
    const char* name;
    kestrin::Flag flag;
    std::uint8_t mask;
};

} // namespace

// A, flags and PSW; B, C and BC; D, E and DE; H, L and HL; SP and PC. A value the last
// instruction changed is highlighted.
void Gui::drawRegisterTable() {
    const RegisterFile& r = simulator.registers();
    const RegisterSnapshot now{r.a, r.b, r.c, r.d, r.e, r.h, r.l, r.flags, r.sp.get(), r.pc};
    const RegisterSnapshot before = beforeLastInstruction.value_or(now);
    const auto pair = [](std::uint8_t high, std::uint8_t low) {
        return static_cast<unsigned>(high << 8 | low);
    };
    const RegisterCell rows[][3] = {
        {{"A", now.a, 2, now.a != before.a},
         {"F", now.flags, 2, now.flags != before.flags},
         {"PSW", pair(now.a, now.flags), 4, now.a != before.a || now.flags != before.flags}},
        {{"B", now.b, 2, now.b != before.b},
         {"C", now.c, 2, now.c != before.c},
         {"BC", pair(now.b, now.c), 4, now.b != before.b || now.c != before.c}},
        {{"D", now.d, 2, now.d != before.d},
         {"E", now.e, 2, now.e != before.e},
         {"DE", pair(now.d, now.e), 4, now.d != before.d || now.e != before.e}},
        {{"H", now.h, 2, now.h != before.h},
         {"L", now.l, 2, now.l != before.l},
         {"HL", pair(now.h, now.l), 4, now.h != before.h || now.l != before.l}},
    };
    if (!ImGui::BeginTable("Registers", 6, ImGuiTableFlags_SizingFixedFit)) return;
    for (const auto& row : rows)
        for (const RegisterCell& cell : row)
            drawCell(cell);
    drawCell({"SP", now.sp, 4, now.sp != before.sp});
    drawCell({"PC", now.pc, 4, now.pc != before.pc});
    ImGui::EndTable();
}

// S, Z, AC, P and CY in the order of their bits in the flags byte of the active CPU rules; a set
// flag is lit, a changed one drawn in the change colour. The tooltip gives the flag rules' reason.
void Gui::drawFlagCells() {
    const FlagLayout& layout = simulator.flagLayout();
    FlagCell cells[] = {{"S", kestrin::Flag::S, layout.s},
                        {"Z", kestrin::Flag::Z, layout.z},
                        {"AC", kestrin::Flag::AC, layout.ac},
                        {"P", kestrin::Flag::P, layout.p},
                        {"CY", kestrin::Flag::CY, layout.cy}};
    std::sort(std::begin(cells), std::end(cells),
              [](const FlagCell& x, const FlagCell& y) { return x.mask > y.mask; });
    const std::uint8_t flags = simulator.registers().flags;
    const std::uint8_t before = beforeLastInstruction ? beforeLastInstruction->flags : flags;
    ImGui::Text("Flags %02X", flags);
    const float width = ImGui::CalcTextSize("CY").x + ImGui::GetStyle().FramePadding.x * 2;
    for (const FlagCell& cell : cells) {
        ImGui::SameLine();
        const bool set = (flags & cell.mask) != 0;
        const bool changed = ((flags ^ before) & cell.mask) != 0;
        ImGui::PushStyleColor(ImGuiCol_Text, changed ? CHANGED_COLOUR
                                             : set   ? ImGui::GetStyleColorVec4(ImGuiCol_Text)
                                                     : ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        const std::string label = std::string(cell.name) + "##flag" + cell.name;
        ImGui::Selectable(label.c_str(), set, 0, ImVec2(width, 0));
        ImGui::PopStyleColor();
        const std::string reason = simulator.explainFlag(cell.flag);
        ImGui::SetItemTooltip("%s %s (%02X in the flags byte)%s%s", cell.name, set ? "set" : "clear",
                              cell.mask, reason.empty() ? "" : "\n", reason.c_str());
    }
}

// The eight words from SP upward, the top first. A word the last PUSH or CALL wrote is
// highlighted. The 8085 stores a word low byte first, so the word at an address is the byte
// there plus 256 times the next.
void Gui::drawStackView() {
    const std::uint16_t sp = simulator.registers().sp.get();
    const std::vector<std::uint16_t>& written = simulator.lastWrites();
    ImGui::TextDisabled("Stack");
    for (unsigned i = 0; i < 8; ++i) {
        const auto address = static_cast<std::uint16_t>(sp + 2 * i);
        const auto high = static_cast<std::uint16_t>(address + 1);
        const unsigned word = memory[address] | memory[high] << 8;
        const bool changed = std::find(written.begin(), written.end(), address) != written.end() ||
                             std::find(written.begin(), written.end(), high) != written.end();
        char label[40];
        std::snprintf(label, sizeof label, "%04X  %04X%s##stack%u", address, word, i == 0 ? "  <- SP" : "",
                      i);
        if (changed) ImGui::PushStyleColor(ImGuiCol_Text, CHANGED_COLOUR);
        ImGui::Selectable(label, changed);
        if (changed) ImGui::PopStyleColor();
        if (i == 0) ImGui::SetItemTooltip("The top of the stack: POP and RET read this word next");
    }
}

// The whole 64 KB as rows of 16 bytes with their characters; only the rows in view are laid out.
// The header stays while the rows scroll; the bytes at PC, at SP and the last one written are
// marked in three colours. "Go to" scrolls to an address and chooses it for editing.
void Gui::drawMemoryView() {
    constexpr std::size_t ROW_BYTES = 16;
    ImGui::BeginChild("MemoryView", ImVec2(0, 0), ImGuiChildFlags_Borders);
    ImGui::Text("Memory View / RAM View");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 3.5f);
    if (ImGui::InputTextWithHint("Go to", "addr", goToText, sizeof goToText,
                                 ImGuiInputTextFlags_CharsHexadecimal | ImGuiInputTextFlags_CharsUppercase |
                                     ImGuiInputTextFlags_EnterReturnsTrue) &&
        goToText[0] != '\0') {
        memoryAddress = static_cast<int>(std::strtoul(goToText, nullptr, 16));
        memoryJumpRow = memoryAddress / static_cast<int>(ROW_BYTES);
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
    if (memoryJumpRow)
        ImGui::SetScrollY(static_cast<float>(*std::exchange(memoryJumpRow, std::nullopt)) * rowHeight);
    const std::uint16_t pc = simulator.registers().pc, sp = simulator.registers().sp.get();
    const std::vector<std::uint16_t>& written = simulator.lastWrites();
    // No address is -1: nothing was written.
    const int lastWritten = written.empty() ? -1 : written.back();
    const float byteWidth = ImGui::CalcTextSize("00 ").x;
    const int rows = static_cast<int>((memory.size() + ROW_BYTES - 1) / ROW_BYTES);
    ImGuiListClipper clipper;
    clipper.Begin(rows, rowHeight);
    if (memoryViewListsEveryRow) clipper.IncludeItemsByIndex(0, rows);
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

// The narration as the console shows it, the last instruction's lines on a bar. It follows the
// end while the user has not scrolled up; the search keeps only the lines that contain its text.
void Gui::drawConsole() {
    ImGui::BeginChild("ConsolePanel", ImVec2(0, 0), ImGuiChildFlags_Borders);
    ImGui::Text("Console");
    ImGui::SameLine();
    bool narrate = simulator.narration();
    if (ImGui::Checkbox("Narrate", &narrate)) simulator.setNarration(narrate);
    ImGui::SetItemTooltip("Off, nothing is narrated, here or on the console: programs run faster");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::max(ImGui::GetFontSize() * 4, ImGui::GetContentRegionAvail().x));
    ImGui::InputTextWithHint("##consoleSearch", "search", consoleSearch, sizeof consoleSearch);

    if (!narrate) ImGui::TextDisabled("Narration is off: tick Narrate to read what each instruction does.");
    ImGui::BeginChild("ConsoleLines", ImVec2(0, 0), 0, ImGuiWindowFlags_HorizontalScrollbar);
    std::vector<std::size_t> shown;
    const bool searching = consoleSearch[0] != '\0';
    if (searching)
        for (std::size_t i = 0; i < console.size(); ++i)
            if (containsIgnoringCase(console.line(i).text, consoleSearch)) shown.push_back(i);
    const std::size_t count = searching ? shown.size() : console.size();
    consoleLinesListed = count;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(count));
    while (clipper.Step())
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const std::size_t index =
                searching ? shown[static_cast<std::size_t>(row)] : static_cast<std::size_t>(row);
            const ConsoleRing::Line& line = console.line(index);
            if (console.isCurrentInstruction(line))
                textOnBar(line.text.c_str(), CURRENT_BAR_COLOUR);
            else
                ImGui::TextUnformatted(line.text.c_str());
        }
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::EndChild();
}
