#include "ui/file_chooser.h"

#include <algorithm>

#include <imgui.h>

#include "ui/panel_style.h"

namespace {

constexpr const char* POPUP_ID = "###FileChooser";

// The name field edits the chooser's std::string in place, growing it as the user types.
int resizeName(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* name = static_cast<std::string*>(data->UserData);
        name->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = name->data();
    }
    return 0;
}

std::string sizeText(std::uintmax_t bytes) {
    if (bytes < 10'000) return std::to_string(bytes) + " B";
    if (bytes < 10'000'000) return std::to_string(bytes / 1024) + " KB";
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

// The folder's rows, through the clipper: a click puts a file's name into the name field, a
// double click enters a folder or chooses a file.
std::optional<std::string> drawEntries(FileChooser& chooser, float height) {
    std::optional<std::string> chosen;
    ImGui::BeginChild("##entries", ImVec2(0, height), ImGuiChildFlags_Borders);
    const auto& entries = chooser.entries();
    std::optional<FileChooser::Entry> clicked;
    bool doubleClicked = false;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(entries.size()));
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const FileChooser::Entry& entry = entries[static_cast<std::size_t>(row)];
            const std::string label =
                (entry.folder ? entry.name + "/" : entry.name) + "##" + std::to_string(row);
            const bool selected = !entry.folder && entry.name == chooser.name;
            if (ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
                clicked = entry;
                doubleClicked = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
            }
            if (!entry.folder) {
                const std::string size = sizeText(entry.size);
                ImGui::SameLine(ImGui::GetContentRegionMax().x - ImGui::CalcTextSize(size.c_str()).x);
                ImGui::TextDisabled("%s", size.c_str());
            }
        }
    }
    if (entries.empty()) ImGui::TextDisabled("(no folders or matching files here)");
    ImGui::EndChild();
    // Acted on after the list is drawn: entering a folder replaces the rows being drawn.
    if (clicked && doubleClicked)
        chosen = chooser.activate(*clicked);
    else if (clicked)
        chooser.select(*clicked);
    return chosen;
}

void drawFilterChoice(FileChooser& chooser) {
    const auto& filters = chooser.filters();
    if (filters.empty()) return;
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 16);
    const std::string& shown = filters[chooser.filterIndex()].label;
    if (!ImGui::BeginCombo("##filter", shown.c_str())) return;
    for (std::size_t i = 0; i < filters.size(); ++i)
        if (ImGui::Selectable(filters[i].label.c_str(), i == chooser.filterIndex())) chooser.setFilter(i);
    ImGui::EndCombo();
}

} // namespace

std::optional<ChooserAnswer> drawFileChooser(FileChooser& chooser) {
    if (!chooser.isOpen()) return std::nullopt;
    const std::string title = chooser.title() + POPUP_ID;
    if (!ImGui::IsPopupOpen(POPUP_ID)) ImGui::OpenPopup(title.c_str());
    const ImGuiViewport& screen = *ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(screen.GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(screen.WorkSize.x * 0.7f, screen.WorkSize.y * 0.75f),
                             ImGuiCond_Appearing);
    // Opaque: the panels behind would show through the list's rows.
    ImGui::SetNextWindowBgAlpha(1.0f);
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_NoSavedSettings))
        return std::nullopt;

    std::optional<std::string> chosen;
    bool cancelled = false;
    if (ImGui::Button("Up")) chooser.enterParent();
    ImGui::SameLine();
    textKeepingEnd(chooser.folderText());

    const float below = ImGui::GetFrameHeightWithSpacing() * 3 + ImGui::GetTextLineHeightWithSpacing();
    chosen =
        drawEntries(chooser, std::max(ImGui::GetContentRegionAvail().y - below, ImGui::GetFontSize() * 4));

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Name:");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1);
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    if (ImGui::InputText("##name", chooser.name.data(), chooser.name.size() + 1,
                         ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_EnterReturnsTrue,
                         resizeName, &chooser.name)) {
        chosen = chooser.choose();
        // Enter leaves the field; after a folder or a mistake the user goes on typing there.
        if (!chosen) ImGui::SetKeyboardFocusHere(-1);
    }
    drawFilterChoice(chooser);
    ImGui::SameLine();
    if (ImGui::Button(chooser.mode() == FileChooser::Mode::OPEN ? "Open" : "Save")) chosen = chooser.choose();
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGuiKey_Escape, false)) cancelled = true;
    if (!chooser.error().empty()) ImGui::TextColored(ERROR_COLOUR, "%s", chooser.error().c_str());

    if (chosen || cancelled) {
        chooser.close();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    if (chosen) return ChooserAnswer{*chosen};
    if (cancelled) return ChooserAnswer{};
    return std::nullopt;
}
