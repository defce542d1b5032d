// Help > Warnings: what each warning that teaches means, and a box to turn it off; and the Lab
// Record window that File > Lab Record... opens.
#include <string>

#include <imgui.h>

#include "ui/panel_style.h"
#include "ui/panels.h"

namespace {

void paragraph(const char* heading, std::string_view text) {
    ImGui::TextDisabled("%s", heading);
    ImGui::Indent();
    ImGui::TextWrapped("%.*s", static_cast<int>(text.size()), text.data());
    ImGui::Unindent();
}

} // namespace

void drawWarningsHelp(DebugPanel& debug, const Teacher& teacher, Requests& requests) {
    if (!debug.showWarnings) return;
    if (beginCentredWindow("Warnings", &debug.showWarnings, ImVec2(0.6f, 0.7f))) {
        ImGui::TextWrapped(
            "While a program runs, Kestrin watches for mistakes the assembler cannot see. Each "
            "warning is told once per place in the Console and marked on its line in the File "
            "View. kestrin-run --teach prints them as warning [NAME]: text (line N).");
        for (const LessonPage& page : TEACH_LESSONS) {
            ImGui::PushID(static_cast<int>(page.lesson));
            bool on = teacher.isEnabled(page.lesson);
            if (ImGui::Checkbox(("##" + std::string(page.name)).c_str(), &on))
                requests.teachLesson(page.lesson, on);
            ImGui::SetItemTooltip("On: the run is watched for this mistake");
            ImGui::SameLine();
            const bool asked = debug.warningPage == page.lesson;
            if (asked) ImGui::SetNextItemOpen(true);
            const std::string header = std::string(page.title) + " [" + std::string(page.name) + "]";
            if (ImGui::CollapsingHeader(header.c_str())) {
                if (asked) ImGui::SetScrollHereY(0.0f);
                paragraph("What happened", page.happened);
                paragraph("Why it is usually a mistake", page.why);
                paragraph("How to find it", page.find);
                paragraph("How to turn it off", page.turnOff);
            }
            if (asked) debug.warningPage.reset();
            ImGui::PopID();
        }
    }
    ImGui::End();
}

void drawLabRecordWindow(DebugPanel& debug, WindowRequests& window) {
    if (!debug.showRecord) return;
    ImGui::SetNextWindowSize(ImVec2(ImGui::GetFontSize() * 32, 0), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(1.0f);
    if (ImGui::Begin("Lab Record", &debug.showRecord)) {
        ImGui::TextWrapped(
            "One printable HTML page: aim, the program with addresses and bytes, the inputs, the "
            "observations (registers, flags, memory written, ports, T-states and time) and the "
            "result, as the machine stands now.");
        ImGui::InputTextMultiline("Aim", debug.aim, sizeof debug.aim,
                                  ImVec2(0, ImGui::GetTextLineHeight() * 4));
        ImGui::TextDisabled("Left empty, the aim is the comment lines at the top of the program.");
        if (ImGui::Button("Save Lab Record...")) {
            window.labRecordDialog = true;
            debug.showRecord = false;
        }
    }
    ImGui::End();
}
