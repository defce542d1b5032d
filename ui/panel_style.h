#pragma once
// Colours and pieces shared by the panels and windows.

#include <imgui.h>

#include "app/program_source.h"

// The File View's line being executed.
inline const ImVec4 MARKED_LINE_COLOUR(1.0f, 1.0f, 0.0f, 1.0f);
// Assembler errors, in the code editor and in the File View.
inline const ImVec4 ERROR_COLOUR(1.0f, 0.3f, 0.3f, 1.0f);

// Why a load failed, in red: message and line number, the line's text, and a hint.
void drawLoadFailure(const LoadFailure& failure);
