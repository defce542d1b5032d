// The Register View: what the machine is doing, the instruction at hand and the time it has
// taken; the registers with what the last instruction changed, the flags by name with the reason
// for each, the stack, and the choice of CPU rules.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <imgui.h>

#include "app/control/main_loop.h"
#include "ui/panel_style.h"
#include "ui/panels.h"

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

// A, flags and PSW; B, C and BC; D, E and DE; H, L and HL; SP and PC. A value the last
// instruction changed is highlighted.
void drawRegisterTable(const RegisterView& view, const kestrin& machine) {
    const RegisterValues now = machine.values();
    const RegisterValues before = view.beforeLastInstruction.value_or(now);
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
void drawFlagCells(const RegisterView& view, const kestrin& machine) {
    const FlagLayout& layout = machine.flagLayout();
    FlagCell cells[] = {{"S", kestrin::Flag::S, layout.s},
                        {"Z", kestrin::Flag::Z, layout.z},
                        {"AC", kestrin::Flag::AC, layout.ac},
                        {"P", kestrin::Flag::P, layout.p},
                        {"CY", kestrin::Flag::CY, layout.cy}};
    std::sort(std::begin(cells), std::end(cells),
              [](const FlagCell& x, const FlagCell& y) { return x.mask > y.mask; });
    const std::uint8_t flags = machine.registers().flags;
    const std::uint8_t before = view.beforeLastInstruction ? view.beforeLastInstruction->flags : flags;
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
        const std::string reason = machine.explainFlag(cell.flag);
        ImGui::SetItemTooltip("%s %s (%02X in the flags byte)%s%s", cell.name, set ? "set" : "clear",
                              cell.mask, reason.empty() ? "" : "\n", reason.c_str());
    }
}

// The eight words from SP upward, the top first. A word the last PUSH or CALL wrote is
// highlighted. The 8085 stores a word low byte first, so the word at an address is the byte
// there plus 256 times the next.
void drawStackView(const kestrin& machine) {
    const Memory& memory = machine.memory();
    const std::uint16_t sp = machine.registers().sp.get();
    const std::vector<std::uint16_t>& written = machine.lastWrites();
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

// The choice is kept between runs: the window's settings file is written again soon.
void chooseRules(CpuRules rules, Requests& requests) {
    requests.setRules(rules);
    settingsChanged();
}

// The flag rules the machine follows: this machine's own, or the Intel 8085 data sheet's (its flags
// byte layout, rotations and flags of INR, DCR, INX, DCX and the carries). Kept between runs.
// Scripts choose with `click ##rules-kestrin` or `click ##rules-intel` ("Kestrin" also names the
// main window).
void drawCpuRulesChoice(const kestrin& machine, Requests& requests) {
    ImGui::Text("CPU rules:");
    ImGui::SameLine();
    if (ImGui::RadioButton("Kestrin##rules-kestrin", machine.rules() == CpuRules::KESTRIN))
        chooseRules(CpuRules::KESTRIN, requests);
    ImGui::SetItemTooltip("Kestrin's own rules: flags S 0x80, Z 0x20, P 0x08, AC 0x02, CY 0x01");
    ImGui::SameLine();
    if (ImGui::RadioButton("Intel 8085##rules-intel", machine.rules() == CpuRules::INTEL_8085))
        chooseRules(CpuRules::INTEL_8085, requests);
    ImGui::SetItemTooltip("The Intel 8085 data sheet: flags S 0x80, Z 0x40, AC 0x10, P 0x04, CY 0x01;\n"
                          "RLC/RRC rotate A alone, RAL/RAR through the carry; INR/DCR keep CY; INX/DCX\n"
                          "change no flag");
}

} // namespace

// What the machine is doing, the instruction at hand and the time it has taken; then the
// registers, flags and stack.
void drawRegisterView(const RegisterView& view, const ProgramView& program, const RunControls& controls,
                      const kestrin& machine, Requests& requests, float height) {
    ImGui::BeginChild("RegisterView", ImVec2(0, height), ImGuiChildFlags_Borders);
    ImGui::Text("Register View");
    ImGui::SameLine();
    const std::uint16_t marked = markedAddress(machine);
    const std::int32_t currentLine = program.currentLine;
    if (program.fileLoaded && machine.isHalted())
        ImGui::TextColored(MARKED_LINE_COLOUR, "Halted at %04X (HLT)", marked);
    else if (program.fileLoaded && controls.stoppedAtBreakpoint && currentLine != ProgramView::NO_LINE)
        ImGui::TextColored(BREAKPOINT_COLOUR, "Stopped at the breakpoint on line %d (%04X)",
                           program.fileLines[static_cast<std::size_t>(currentLine)].number, marked);
    else if (!program.fileLoaded)
        ImGui::TextDisabled("No program: assemble one or press Load File");
    else if (controls.paused)
        ImGui::TextDisabled("Paused: press Play or Step");
    else
        ImGui::TextDisabled("Running");
    // The instruction as written, without the indentation a source file gives it.
    const bool named = currentLine >= 0 && static_cast<std::size_t>(currentLine) < program.fileLines.size();
    const std::string& line = named ? program.fileLines[static_cast<std::size_t>(currentLine)].text : "";
    const std::size_t indent = std::min(line.find_first_not_of(" \t"), line.size());
    ImGui::Text("Instruction: %s", line.c_str() + indent);
    ImGui::Text("T-states: %llu", static_cast<unsigned long long>(machine.tStates()));
    ImGui::SetItemTooltip("Clock periods of the instructions executed since the program was loaded,\n"
                          "as the 8085 data sheet counts them (a jump, call or return taken costs more)");
    ImGui::Separator();

    if (ImGui::BeginTable("RegistersAndStack", 2, ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("Registers", ImGuiTableColumnFlags_WidthStretch, 3.0f);
        ImGui::TableSetupColumn("Stack", ImGuiTableColumnFlags_WidthStretch, 2.0f);
        ImGui::TableNextColumn();
        drawRegisterTable(view, machine);
        drawFlagCells(view, machine);
        ImGui::TableNextColumn();
        drawStackView(machine);
        ImGui::EndTable();
    }
    drawCpuRulesChoice(machine, requests);
    ImGui::EndChild();
}
