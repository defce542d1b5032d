#pragma once
// The Lab tab's parts beyond the bench of ports (ui/lab_panel.cpp): the device line with the chips
// on the board and their add-on boards (ui/lab_devices.cpp, ui/lab_boards.cpp), the port plot
// (ui/port_plot.cpp), and the drawing helpers they share with the bench.

#include <cstdint>
#include <optional>

#include <imgui.h>

#include "app/control/gui_state.h"
#include "board/addon_boards.h"
#include "sim/kestrin.h"

// The colours of a lit and a dark LED, and of a dark segment.
inline const ImVec4 LED_ON_COLOUR(1.0f, 0.25f, 0.2f, 1.0f);
inline const ImVec4 LED_OFF_COLOUR(0.3f, 0.12f, 0.1f, 1.0f);
inline const ImVec4 SEGMENT_OFF_COLOUR(0.22f, 0.1f, 0.08f, 1.0f);

// A round LED the height of a line of text, and eight of them with bit 7 on the left.
void led(bool on);
void ledRow(std::uint8_t value);
// A common-cathode seven-segment digit: bit 0 = a (top) ... bit 6 = g (middle), bit 7 = dp.
void sevenSegmentDigit(std::uint8_t value);
// Two hex digits typed into a field, or none; such a field with its button, giving the port typed
// when the button is pressed.
std::optional<std::uint8_t> typedPort(const char* text);
std::optional<std::uint8_t> portField(const char* id, char (&text)[3], const char* button);

// The chips' add-on boards side by side in a frame. height 0: all left.
void drawAddOnBoards(LabBench& lab, const LabReport& report, const kestrin& machine, Requests& requests,
                     float height);
// One add-on board on its chip's port, in a frame of its own.
void drawAddOnBoard(LabBench& lab, const BoardOnPort& board, const LabDevice& chip, const LabReport& report,
                    const kestrin& machine, Requests& requests);
// The Plot part: chosen ports and the boards' ports against time, from the port activity record.
void drawPortPlot(LabBench& lab, const LabReport& report, const kestrin& machine, float height = 0);
// One port's trace at the cursor, over the axis's span: its value as a level from 00H to FFH
// (analog, a DAC), or its eight bit lines.
void drawPortTrace(const kestrin& machine, std::uint8_t port, const TimeAxis& axis, ImVec2 size, bool analog);
// The processor's clock the chips on the board count against: a chip's cpu= option, else the kits'.
std::uint64_t boardCpuHz(const LabReport& report);
