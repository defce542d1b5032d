// The Register View: what the machine is doing, the instruction at hand and the time it has
// taken; the registers with what the last instruction changed, the flags by name with the reason
// for each, the stack, and the choice of CPU rules.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/control/main_loop.h"
#include "app/control/register_fields.h"
#include "sim/rule_probe.h"
#include "sim/undocumented.h"
#include "ui/panel_style.h"
#include "ui/panels.h"

namespace {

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

// The field being edited in place: its hex digits, Enter sets them, Escape or a click elsewhere
// leaves the register as it was.
void drawFieldEditor(std::size_t index, RegisterView& view, Requests& requests) {
    const RegisterField& field = REGISTER_FIELDS[index];
    if (std::exchange(view.focusEdit, false)) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(ImGui::CalcTextSize("0000").x + ImGui::GetStyle().FramePadding.x * 2);
    const std::string label = "##edit" + std::string(field.name);
    if (ImGui::InputText(label.c_str(), view.editText, static_cast<std::size_t>(field.digits()) + 1,
                         ImGuiInputTextFlags_CharsHexadecimal | ImGuiInputTextFlags_CharsUppercase |
                             ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll)) {
        if (view.editText[0] != '\0')
            requests.editRegister(index, static_cast<unsigned>(std::strtoul(view.editText, nullptr, 16)));
        view.editingField.reset();
    } else if (ImGui::IsItemDeactivated()) {
        view.editingField.reset();
    }
}

// A register's name and value; its hidden id is "##reg<name>", so a script can find it. A click
// turns the value into a field to type a new one in.
void drawField(std::size_t index, RegisterView& view, const RegisterValues& now, const RegisterValues& before,
               Requests& requests) {
    const RegisterField& field = REGISTER_FIELDS[index];
    const std::string name(field.name);
    const unsigned value = field.read(now);
    const bool changed = value != field.read(before);
    ImGui::TableNextColumn();
    ImGui::TextDisabled("%s", name.c_str());
    ImGui::TableNextColumn();
    if (view.editingField == index) {
        drawFieldEditor(index, view, requests);
        return;
    }
    char label[24];
    std::snprintf(label, sizeof label, "%0*X##reg%s", field.digits(), value, name.c_str());
    if (changed) ImGui::PushStyleColor(ImGuiCol_Text, CHANGED_COLOUR);
    ImGui::Selectable(label, changed);
    // On the press, so that the field has the keyboard focus by the time the button is up again.
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
        view.editingField = index;
        std::snprintf(view.editText, sizeof view.editText, "%0*X", field.digits(), value);
        view.focusEdit = true;
    }
    if (changed) ImGui::PopStyleColor();
    ImGui::SetItemTooltip("%s = %s%s\nclick to type a new value (hex), Enter sets it", name.c_str(),
                          threeBases(value, field.digits()).c_str(),
                          changed ? "\nchanged by the last instruction or edit" : "");
}

// A, flags and PSW; B, C and BC; D, E and DE; H, L and HL; SP and PC, as REGISTER_FIELDS lists
// them. A value the last instruction changed is highlighted.
void drawRegisterTable(RegisterView& view, const LoopReport& report, const kestrin& machine,
                       Requests& requests) {
    const RegisterValues now = machine.values();
    const RegisterValues before = report.registersBefore.value_or(now);
    if (!ImGui::BeginTable("Registers", 6, ImGuiTableFlags_SizingFixedFit)) return;
    for (std::size_t index = 0; index < REGISTER_FIELDS.size(); ++index)
        drawField(index, view, now, before, requests);
    ImGui::EndTable();
}

struct FlagCell {
    const char* name;
    kestrin::Flag flag;
    std::uint8_t mask;
};

// The chip's undocumented V (bit 1) and K (bit 5), after the documented five, drawn as they are.
void drawUndocumentedFlagCells(const kestrin& machine, std::uint8_t before, Requests& requests) {
    const std::uint8_t flags = machine.registers().flags;
    const float width = ImGui::CalcTextSize("CY").x + ImGui::GetStyle().FramePadding.x * 2;
    for (const auto& [name, mask] :
         {std::pair{"K", UNDOCUMENTED_FLAG_K}, std::pair{"V", UNDOCUMENTED_FLAG_V}}) {
        ImGui::SameLine();
        const bool set = (flags & mask) != 0;
        const bool changed = ((flags ^ before) & mask) != 0;
        ImGui::PushStyleColor(ImGuiCol_Text, changed ? CHANGED_COLOUR
                                             : set   ? ImGui::GetStyleColorVec4(ImGuiCol_Text)
                                                     : ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        if (ImGui::Selectable((std::string(name) + "##flag" + name).c_str(), set, 0, ImVec2(width, 0)))
            requests.editRegister(*registerFieldIndex("F"), flags ^ mask);
        ImGui::PopStyleColor();
        const std::string reason =
            machine.flagNote().rule == FlagRule::NOTHING_YET
                ? ""
                : explainUndocumentedFlag(machine.flagNote().opcode, mask == UNDOCUMENTED_FLAG_V, set);
        ImGui::SetItemTooltip("%s %s (%02X in the flags byte)%s%s\nclick to %s it", name,
                              set ? "set" : "clear", mask, reason.empty() ? "" : "\n", reason.c_str(),
                              set ? "clear" : "set");
    }
}

// S, Z, AC, P and CY in the order of their bits in the flags byte of the active CPU rules; a set
// flag is lit, a changed one drawn in the change colour. The tooltip gives the flag rules' reason;
// a click sets or clears the flag.
void drawFlagCells(const LoopReport& report, const kestrin& machine, Requests& requests) {
    const FlagLayout& layout = machine.flagLayout();
    FlagCell cells[] = {{"S", kestrin::Flag::S, layout.s},
                        {"Z", kestrin::Flag::Z, layout.z},
                        {"AC", kestrin::Flag::AC, layout.ac},
                        {"P", kestrin::Flag::P, layout.p},
                        {"CY", kestrin::Flag::CY, layout.cy}};
    std::sort(std::begin(cells), std::end(cells),
              [](const FlagCell& x, const FlagCell& y) { return x.mask > y.mask; });
    const std::uint8_t flags = machine.registers().flags;
    const std::uint8_t before = report.registersBefore ? report.registersBefore->flags : flags;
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
        if (ImGui::Selectable(label.c_str(), set, 0, ImVec2(width, 0)))
            requests.editRegister(*registerFieldIndex("F"), flags ^ cell.mask);
        ImGui::PopStyleColor();
        const std::string reason = machine.explainFlag(cell.flag);
        ImGui::SetItemTooltip("%s %s (%02X in the flags byte)%s%s\nclick to %s it", cell.name,
                              set ? "set" : "clear", cell.mask, reason.empty() ? "" : "\n", reason.c_str(),
                              set ? "clear" : "set");
    }
    if (machine.rules() == CpuRules::INTEL_UNDOCUMENTED) drawUndocumentedFlagCells(machine, before, requests);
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
    ImGui::SameLine();
    if (ImGui::RadioButton("+ undocumented##rules-undocumented",
                           machine.rules() == CpuRules::INTEL_UNDOCUMENTED))
        chooseRules(CpuRules::INTEL_UNDOCUMENTED, requests);
    ImGui::SetItemTooltip("Intel 8085, undocumented instructions: the data sheet's rules, plus DSUB, ARHL,\n"
                          "RDEL, LDHI, LDSI, RSTV, SHLX, LHLX, JNK and JK on the opcodes the data sheet\n"
                          "leaves undefined, and the V (bit 1) and K (bit 5) flags");
    // Beside the switch, in one line, what choosing "Intel 8085" would change (read off the engine).
    if (machine.rules() == CpuRules::KESTRIN) {
        static const std::string differences = kestrinRulesDifferences();
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextWrapped("%s", differences.c_str());
        ImGui::PopStyleColor();
        ImGui::SetItemTooltip("In some cases also the AC of ADC, SUB, SBB, CMP and ANA (and their immediate\n"
                              "forms), the CY of SBB and SBI, and the result of DAA.\n"
                              "kestrin-run --cpu intel follows the data sheet too.");
    }
}

} // namespace

// What the machine is doing, the instruction at hand and the time it has taken; then the
// registers, flags and stack.
void drawRegisterView(RegisterView& view, const LoopReport& report, const kestrin& machine,
                      Requests& requests, float height) {
    const LoadedProgram& program = report.program;
    ImGui::BeginChild("RegisterView", ImVec2(0, height),
                      ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened);
    ImGui::Text("Register View");
    ImGui::SameLine();
    const std::uint16_t marked = markedAddress(machine);
    const std::int32_t currentLine = program.currentLine;
    if (program.fileLoaded && machine.endedAtRestart)
        ImGui::TextColored(MARKED_LINE_COLOUR, "Stopped at RST %u", unsigned{*machine.endedAtRestart});
    else if (program.fileLoaded && machine.isHalted())
        ImGui::TextColored(MARKED_LINE_COLOUR, "Halted at %04X (HLT)", marked);
    else if (program.fileLoaded && report.run.stoppedAtBreakpoint && currentLine != LoadedProgram::NO_LINE)
        ImGui::TextColored(BREAKPOINT_COLOUR, "Stopped at the breakpoint on line %d (%04X)",
                           program.fileLines[static_cast<std::size_t>(currentLine)].number, marked);
    else if (!program.fileLoaded)
        ImGui::TextDisabled("No program: assemble one or press Load File");
    else if (report.runState.paused)
        ImGui::TextDisabled("Paused: press Play or Step");
    else
        ImGui::TextDisabled("Running");
    const InstructionAtHand instruction = instructionAtHand(program, machine);
    ImGui::Text("Instruction: %s", instruction.text.c_str());
    if (!instruction.outsideNote.empty())
        ImGui::TextColored(WARNING_COLOUR, "%s", instruction.outsideNote.c_str());
    ImGui::Text("T-states: %llu", static_cast<unsigned long long>(machine.tStates()));
    ImGui::SetItemTooltip("Clock periods of the instructions executed since the program was loaded,\n"
                          "as the 8085 data sheet counts them (a jump, call or return taken costs more)");
    ImGui::Separator();

    if (ImGui::BeginTable("RegistersAndStack", 2, ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("Registers", ImGuiTableColumnFlags_WidthStretch, 3.0f);
        ImGui::TableSetupColumn("Stack", ImGuiTableColumnFlags_WidthStretch, 2.0f);
        ImGui::TableNextColumn();
        drawRegisterTable(view, report, machine, requests);
        drawFlagCells(report, machine, requests);
        ImGui::TableNextColumn();
        drawStackView(machine);
        ImGui::EndTable();
    }
    drawCpuRulesChoice(machine, requests);
    ImGui::EndChild();
}
