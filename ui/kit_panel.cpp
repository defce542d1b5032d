// The Kit tab: the trainer kit's face. The Board choice and Load at, then the six seven-segment
// digits (four of the address field, two of the data field) and the 24-key pad, each key with
// the labels the common kits print on it. While the tab has the focus, the computer's keys press
// the pad's (0-9 and a-f the hex keys; the others are in each key's tooltip).
#include <cstdio>
#include <string>

#include <imgui.h>

#include "board/kit.h"
#include "ui/panel_style.h"
#include "ui/panels.h"

namespace {

const ImU32 DIGIT_ON = IM_COL32(255, 40, 30, 255);
const ImU32 DIGIT_OFF = IM_COL32(60, 18, 14, 255);
const ImU32 DIGIT_BACK = IM_COL32(20, 8, 6, 255);

// One segment as a slanted bar from `from` to `to`, `thick` wide.
void segmentBar(ImDrawList* draw, ImVec2 from, ImVec2 to, float thick, ImU32 colour) {
    const bool across = from.y == to.y;
    const float h = thick * 0.5f;
    const ImVec2 points[6] = {
        {from.x + (across ? h : 0), from.y + (across ? 0 : h)},
        {from.x + (across ? thick : h), from.y + (across ? -h : thick)},
        {to.x - (across ? thick : -h), to.y - (across ? h : thick)},
        {to.x - (across ? h : 0), to.y - (across ? 0 : h)},
        {to.x - (across ? thick : h), to.y + (across ? h : -thick)},
        {from.x + (across ? thick : -h), from.y + (across ? h : thick)},
    };
    draw->AddConvexPolyFilled(points, 6, colour);
}

// A kit's large digit: bit 0 a (top), b, c, d, e, f clockwise, g the middle bar, bit 7 the point.
void kitDigit(std::uint8_t segments, float height) {
    const float width = height * 0.56f, thick = height * 0.11f, pad = thick;
    const ImVec2 o = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(o, ImVec2(o.x + width + pad * 2.5f, o.y + height + pad * 2), DIGIT_BACK);
    const float left = o.x + pad, right = o.x + pad + width, top = o.y + pad,
                middle = o.y + pad + height * 0.5f, bottom = o.y + pad + height;
    const ImVec2 ends[7][2] = {
        {{left, top}, {right, top}},        {{right, top}, {right, middle}},
        {{right, middle}, {right, bottom}}, {{left, bottom}, {right, bottom}},
        {{left, middle}, {left, bottom}},   {{left, top}, {left, middle}},
        {{left, middle}, {right, middle}},
    };
    for (int bit = 0; bit < 7; ++bit)
        segmentBar(draw, ends[bit][0], ends[bit][1], thick, (segments >> bit) & 1 ? DIGIT_ON : DIGIT_OFF);
    draw->AddCircleFilled(ImVec2(right + thick * 0.9f, bottom), thick * 0.55f,
                          segments & 0x80 ? DIGIT_ON : DIGIT_OFF);
    ImGui::Dummy(ImVec2(width + pad * 2.5f, height + pad * 2));
}

void boardChoice(KitPanel& panel, const KitReport& report, Requests& requests) {
    ImGui::TextUnformatted("Board");
    ImGui::SameLine();
    const char* shown = report.board.empty() ? "None" : report.board.c_str();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 7);
    if (ImGui::BeginCombo("##board", shown)) {
        if (ImGui::Selectable("None (the bare 8085)", report.board.empty())) requests.chooseBoard("");
        for (std::string_view name : builtInBoardNames())
            if (ImGui::Selectable(std::string(name).c_str(), report.board == name))
                requests.chooseBoard(std::string(name));
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 9);
    ImGui::InputTextWithHint("##boardfile", "board file (.toml)", panel.boardFile, sizeof panel.boardFile);
    ImGui::SameLine();
    if (ImGui::Button("Use file") && panel.boardFile[0] != '\0') requests.chooseBoard(panel.boardFile);
    ImGui::SameLine();
    ImGui::TextUnformatted("Load at");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 3.5f);
    char hint[8];
    std::snprintf(hint, sizeof hint, "%04X", static_cast<unsigned>(report.userRam));
    ImGui::InputTextWithHint("##loadat", hint, panel.loadAtText, sizeof panel.loadAtText,
                             ImGuiInputTextFlags_CharsHexadecimal | ImGuiInputTextFlags_CharsUppercase);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Where a program without ORG is loaded (hexadecimal); empty: the board's user RAM");
    if (!report.error.empty()) ImGui::TextWrapped("%s", report.error.c_str());
}

void display(const KitReport& report) {
    const float height = ImGui::GetTextLineHeight() * 2.6f;
    for (std::size_t i = 0; i < report.digits.size(); ++i) {
        if (i > 0) ImGui::SameLine(0, i == 4 ? height * 0.6f : 2);
        kitDigit(report.digits[i], height);
    }
}

std::string tooltipOf(const PadKey& key) {
    std::string text(key.label);
    if (!key.others.empty()) text += ": " + std::string(key.others);
    text += "\nKey: ";
    text += key.keyboard;
    return text;
}

void pad(Requests& requests) {
    // Short enough for the tab beside the display: the command keys by their word, the whole
    // label in the tooltip.
    const float size = ImGui::GetFrameHeight();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3, 3));
    int column = 0;
    for (const PadKey& key : padKeys()) {
        if (column > 0) ImGui::SameLine(0, column == 2 ? size * 0.4f : 3);
        const bool command = key.label.size() > 1;
        ImGui::PushID(key.word.data());
        const std::string label(key.word);
        if (ImGui::Button(label.c_str(), ImVec2(command ? size * 2.6f : size * 1.2f, size)))
            requests.pressPad(std::string(key.word));
        ImGui::PopID();
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltipOf(key).c_str());
        column = (column + 1) % 6;
    }
    ImGui::PopStyleVar();
    if (!ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) || ImGui::GetIO().WantTextInput)
        return;
    for (const PadKey& key : padKeys()) {
        const char c = key.keyboard;
        const ImGuiKey imKey = c >= '0' && c <= '9' ? static_cast<ImGuiKey>(ImGuiKey_0 + (c - '0'))
                                                    : static_cast<ImGuiKey>(ImGuiKey_A + (c - 'a'));
        if (ImGui::IsKeyPressed(imKey, false) && !ImGui::GetIO().KeyCtrl)
            requests.pressPad(std::string(key.word));
    }
}

} // namespace

void drawKitPanel(KitPanel& panel, const KitReport& report, Requests& requests) {
    boardChoice(panel, report, requests);
    if (report.board.empty()) {
        ImGui::TextWrapped(
            "Choose a board to have a trainer kit: Kestrin's monitor in ROM, the six-digit display "
            "and the keypad. kit: user RAM from 2000H; lab: from 4200H.");
        return;
    }
    // The display on the left and the pad beside it, as on the kit's board.
    ImGui::BeginChild("KitFace", ImVec2(0, 0), ImGuiChildFlags_None, ImGuiWindowFlags_NoScrollbar);
    ImGui::BeginGroup();
    display(report);
    ImGui::TextDisabled("address     data");
    ImGui::EndGroup();
    ImGui::SameLine(0, ImGui::GetFontSize() * 1.5f);
    ImGui::BeginGroup();
    pad(requests);
    ImGui::EndGroup();
    ImGui::EndChild();
}
