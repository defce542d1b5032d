#pragma once
// Colours and pieces shared by the panels and windows.

#include <string>

#include <imgui.h>

#include "app/control/program_source.h"

// The File View's line being executed.
inline const ImVec4 MARKED_LINE_COLOUR(1.0f, 1.0f, 0.0f, 1.0f);
// Assembler errors, in the code editor and in the File View.
inline const ImVec4 ERROR_COLOUR(1.0f, 0.3f, 0.3f, 1.0f);
// Assembler warnings under the program in the File View.
inline const ImVec4 WARNING_COLOUR(1.0f, 0.8f, 0.3f, 1.0f);
// What the last instruction changed: registers, flags, stack words.
inline const ImVec4 CHANGED_COLOUR(1.0f, 0.6f, 0.2f, 1.0f);
// A breakpoint's dot in the File View's gutter.
inline const ImVec4 BREAKPOINT_COLOUR(0.9f, 0.15f, 0.15f, 1.0f);
// The Memory View's marks: the byte at PC, at SP, and the last one written.
inline const ImVec4 PC_BYTE_COLOUR(0.2f, 0.45f, 0.9f, 0.7f);
inline const ImVec4 SP_BYTE_COLOUR(0.2f, 0.65f, 0.3f, 0.7f);
inline const ImVec4 WRITTEN_BYTE_COLOUR(0.85f, 0.45f, 0.1f, 0.75f);
// The background bar behind the current line and the current instruction's narration.
inline const ImVec4 CURRENT_BAR_COLOUR(0.4f, 0.4f, 0.1f, 0.35f);

// What the student did with a failure on show: the line number of the error clicked (0: none),
// and whether they asked for the program in the extended syntax.
struct FailureAction {
    int clickedLine = 0;
    bool loadExtended = false;
};
// Why a load failed, in red: message and line number, the line's text, and a hint; beside it,
// when the extended syntax would take the program, a button labelled extendedLabel that loads it
// so; then every error of the program when it has more than one, the one on selectedLine
// highlighted.
FailureAction drawLoadFailure(const LoadFailure& failure, int selectedLine, const char* extendedLabel);
// A greyed "(?)" after the previous item that explains it when hovered.
void helpMarker(const char* text);
// Text on a full-width coloured bar.
void textOnBar(const char* text, const ImVec4& bar);
// A setting kept between runs changed (the Extended syntax box, the CPU rules): the window's
// settings file is written again soon.
void settingsChanged();
// A path or name on one line: when it is wider than the space left on the line, its start gives
// way to "..." so that its end (the file's name) stays in view, and hovering shows it whole.
void textKeepingEnd(const std::string& text);
// A window that a menu opens: opaque, and on first use centred on the display at the given share
// of its width and height. As with ImGui::Begin, ImGui::End follows whatever it returns.
bool beginCentredWindow(const char* title, bool* open, ImVec2 displayShare);
// A button with the tooltip that says what it does; true when it was pressed.
bool buttonWithTooltip(const char* label, const char* tooltip);
