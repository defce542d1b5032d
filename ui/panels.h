#pragma once
// The panels and windows, drawn once a frame. Each draws its own struct of the window's state
// (app/control/gui_state.h) and read-only views of the machine and of the main loop's report (the
// program on show, failures, messages, run figures); whatever else it wants, it asks for in
// Requests (the main loop carries that out in its next pass) or WindowRequests (the window's
// dialogs and zoom). The machine and the report come in as const, so a panel cannot change them.

#include "app/control/gui_state.h"
#include "sim/kestrin.h"

// The main window with every panel, then the floating editor windows. Reads the window's keys
// first, wherever the keyboard focus is.
void drawMainWindow(GuiState& gui, const kestrin& machine);

// The program in memory, line by line, with "Load File" at hand (ui/file_view.cpp).
void drawFileView(ProgramView& view, const LoopReport& report, Requests& requests, WindowRequests& window,
                  float height);
// What the machine is doing, its registers, flags and stack, and the CPU rules
// (ui/register_view.cpp).
void drawRegisterView(RegisterView& view, const LoopReport& report, const kestrin& machine,
                      Requests& requests, float height);
// Play, Execute All, Step, Step Back, Reset, Reload and the speed (ui/controls.cpp).
void drawControls(RunControls& controls, const LoopReport& report, const kestrin& machine,
                  Requests& requests);
// The memory editor under the Controls: an address and its byte (ui/controls.cpp).
void drawMemoryEditor(MemoryPanel& panel, const Memory& memory, Requests& requests);
// The whole 64 KB, a byte edited in place, Clear/Load/Save Memory (ui/memory_view.cpp).
// A right click on a byte sets a watchpoint on it.
void drawMemoryView(MemoryPanel& panel, const OutcomeMessage& memoryFile, const kestrin& machine,
                    const Watchlist& watchlist, Requests& requests, WindowRequests& window);
// The narration as the console shows it (ui/console_view.cpp).
void drawConsole(ConsolePanel& panel, const kestrin& machine, Requests& requests);
// The lab kit around the machine: LEDs and digits on output ports, switches on input ports, the
// interrupt keys and lines, SID and SOD, and RST n ending the run (ui/lab_panel.cpp).
void drawLabPanel(LabBench& lab, const kestrin& machine, Requests& requests);
// The Devices tab: chips put on the board by a device line, each with Remove, and their add-on
// boards (ui/lab_devices.cpp).
void drawLabDevices(LabBench& lab, const LabReport& report, const kestrin& machine, Requests& requests);
// "Lab Boards": the chips' boards and the port plot in a window of their own beside the panels.
void drawLabBoardsWindow(LabBench& lab, const LabReport& report, const kestrin& machine, Requests& requests);
// The 8251's terminal: what it transmitted, and a line whose keys go to its receiver
// (ui/serial_panel.cpp).
void drawSerialPanel(LabBench& lab, const LabReport& report, Requests& requests);
// The trainer kit: the Board choice, Load at, the six digits and the 24-key pad (ui/kit_panel.cpp).
void drawKitPanel(KitPanel& panel, const KitReport& report, Requests& requests);
// The debugger's tabs beside the Console: the watchpoints and the warnings given
// (ui/watch_panel.cpp), the last instructions executed (ui/trace_panel.cpp), and where the time
// went (ui/profile_panel.cpp).
void drawWatchPanel(DebugPanel& debug, const LoopReport& report, Requests& requests);
void drawTracePanel(DebugPanel& debug, const LoopReport& report, WindowRequests& window);
void drawProfilePanel(DebugPanel& debug, const RunInspector& inspector);
// Help > Warnings: a page for each warning that teaches, and whether it is on (ui/teach_help.cpp).
void drawWarningsHelp(DebugPanel& debug, const Teacher& teacher, Requests& requests);
// File > Lab Record...: the aim, then the save dialog.
void drawLabRecordWindow(DebugPanel& debug, WindowRequests& window);
// The "8085 Code Editor" and "Assembled Code" windows (ui/code_editor.cpp).
void drawCodeEditor(CodeEditor& editor, const LoopReport& report, Requests& requests, WindowRequests& window);
// What the editor's window holds, its text field fieldWidth by fieldHeight (narrowed to fit the
// display): on a narrow screen the Editor tab holds it instead of a window.
void drawCodeEditorContents(CodeEditor& editor, const LoopReport& report, Requests& requests,
                            WindowRequests& window, float fieldWidth, float fieldHeight);
void drawAssembledCode(CodeEditor& editor, const AssemblyReport& assembly);
// The window's commands (ui/commands.cpp): their keys, wherever the keyboard focus is, and the
// menu bar that lists each with its key: File (with Examples and Load/Save Memory...), Run, View
// and Help.
void handleShortcuts(GuiState& gui, const kestrin& machine);
void drawMenuBar(GuiState& gui, const kestrin& machine);
// File > Examples: each example loaded with the syntax, CPU rules and Lab bench it needs
// (ui/help.cpp).
void drawExamplesMenu(GuiState& gui);
// File > Open Assignment... and Show Assignment, and the assignment beside the code editor: its
// task, Check and the table of the visible cases' results (ui/assignment_panel.cpp).
void drawAssignmentMenuItems(AssignmentCheck& assignment, WindowRequests& window);
void drawAssignmentPanel(AssignmentCheck& assignment, Requests& requests);
// The instruction reference under the rules in use, and F1's way into it.
void drawInstructionReference(HelpPanel& help, CpuRules rules);
void openReferenceAtCursor(HelpPanel& help);
