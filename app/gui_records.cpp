// File > Export Trace and File > Lab Record: the debugger's texts written to the file the save
// dialog chose, and handed to the user (a download in the browser) through the host seam.
#include <string>

#include "app/control/inspection.h"
#include "app/gui.h"
#include "app/host.h"
#include "io/file_writer.h"

namespace {

void writeRecord(OutcomeMessage& outcome, const std::string& refusal, const std::string& path,
                 const std::string& text, const std::string& what, FileChoice::Files files) {
    if (!refusal.empty()) {
        outcome.failedWith(refusal);
        return;
    }
    try {
        writeFileAtomically(path, text);
        outcome.succeeded("Saved " + what + " to " + path);
        host::fileSaved(path, files);
    } catch (const FileWriteError& error) {
        outcome.failedWith("Cannot write " + path + ": " + error.cause());
    }
}

} // namespace

void Gui::saveTrace(const std::string& path) {
    writeRecord(state.report.recordSave, wouldOverwriteInput(path), path, traceCsv(state), "the trace",
                FileChoice::Files::TRACE);
}

void Gui::saveLabRecord(const std::string& path) {
    const std::uint64_t steps = state.report.inspector.profile.totalSteps();
    writeRecord(state.report.recordSave, wouldOverwriteInput(path), path, labRecord(state, simulator, steps),
                "the lab record", FileChoice::Files::RECORD);
}
