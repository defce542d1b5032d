#pragma once
// The main loop's side of the debugger's watchers (the report's RunInspector): the requests of
// the Watch list, the Memory View, the Lab and Help > Warnings carried out, the watchers told
// about loads, resets and edits, and the warnings given handed to the Console. In the window the
// warnings, the profile, the trace and the port log are always on.

#include <string>

#include "app/control/gui_state.h"
#include "sim/kestrin.h"

// Before the pass runs the machine: watchpoints added or removed, warnings turned on or off, and
// the watchers attached to the machine.
void takeInspectionRequests(GuiState& gui, kestrin& simulator);
// A program was loaded (or unloaded): the watchers learn its lines and start again.
void inspectProgram(GuiState& gui, const kestrin& simulator);
// The machine changed between steps (an edit, Step Back, a memory file): what the warnings had
// followed starts again.
void machineEdited(GuiState& gui);
// The step just executed hit a watchpoint: the run pauses, and says why.
bool stopForWatch(GuiState& gui);
// After the pass: each warning given for the first time goes into the Console.
void tellNewWarnings(GuiState& gui);

// File > Export Trace and File > Lab Record: the texts they write.
std::string traceCsv(const GuiState& gui);
std::string labRecord(const GuiState& gui, const kestrin& simulator, std::uint64_t steps);
