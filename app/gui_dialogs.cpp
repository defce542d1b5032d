// The window's file dialogs: the host's native ones (app/host.h), answered by the script player
// when it has an answer ready, and Kestrin's own chooser when no native dialog can be had.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/gui.h"
#include "app/host.h"
#include "io/file_writer.h"
#include "ui/file_chooser.h"

void Gui::answerNextDialog(FileChoice::Purpose purpose, std::string path) {
    (purpose == FileChoice::Purpose::SAVE ? scriptedSave : scriptedOpen) = std::move(path);
}

void Gui::ask(FileChoice& choice, FileChoice::Purpose purpose, FileChoice::Files files) {
    std::optional<std::string>& scripted = purpose == FileChoice::Purpose::SAVE ? scriptedSave : scriptedOpen;
    if (scripted) choice.answerNextWith(*std::exchange(scripted, std::nullopt));
    if (purpose == FileChoice::Purpose::SAVE) host::suggestSaveName(suggestedName(choice));
    choice.ask(window, purpose, files);
}

// Named after what it holds: the editor's own file (or the loaded program's source), the loaded
// program's name with .hex for Intel HEX, the memory file loaded last (or the program's name with
// .mem) for memory, the program's name with -trace.csv or -record.html for the debugger's texts.
std::string Gui::suggestedName(const FileChoice& choice) const {
    const auto leaf = [](const std::string& path) { return utf8Name(utf8Path(path).filename()); };
    const auto stem = [](const std::string& path) { return utf8Name(utf8Path(path).stem()); };
    const ProgramSource& program = state.report.program.source;
    const std::string programFile = program.kind == ProgramSource::Kind::FILE ? program.path : "";
    const std::string programStem = programFile.empty() ? "program" : stem(programFile);
    if (&choice == &hexChoice) return programStem + ".hex";
    if (&choice == &traceChoice) return programStem + "-trace.csv";
    if (&choice == &recordChoice) return programStem + "-record.html";
    if (&choice == &memorySaveChoice) {
        const std::string& memoryFile = state.report.loadedMemoryFile;
        return memoryFile.empty() ? programStem + ".mem" : leaf(memoryFile);
    }
    if (!state.editor.filePath.empty()) return leaf(state.editor.filePath);
    return programStem + ".asm";
}

// Beside the file the question is about: the editor's file for its Save, the memory file last
// loaded for a memory file, else the loaded program's file; the first of them there is. Without
// one (or for a name without a folder) the chooser opens in the working folder.
std::string Gui::chooserFolder(const FileChoice& choice) const {
    const ProgramSource& program = state.report.program.source;
    const std::string programFile = program.kind == ProgramSource::Kind::FILE ? program.path : "";
    std::vector<std::string> near = {programFile, state.editor.filePath};
    if (&choice == &saveChoice) near = {state.editor.filePath, programFile};
    if (choice.files() == FileChoice::Files::MEMORY) near = {state.report.loadedMemoryFile, programFile};
    for (const std::string& file : near)
        if (!file.empty()) return utf8Name(utf8Path(file).parent_path());
    return "";
}

// A desktop with neither a file portal nor zenity (nor any other way SDL knows) answers every
// native dialog with an error: the same question, with its title and filters, goes to the chooser.
void Gui::openOwnChooser() {
    if (ownChooser.isOpen()) return;
    for (FileChoice* choice : {&fileChoice, &saveChoice, &hexChoice, &memoryLoadChoice, &memorySaveChoice,
                               &assignmentChoice, &traceChoice, &recordChoice}) {
        if (!choice->takeNativeFailure()) continue;
        std::vector<FileChooser::Filter> filters;
        for (const SDL_DialogFileFilter& filter : FileChoice::filters(choice->files()))
            filters.push_back({filter.name, filter.pattern});
        const bool save = choice->purpose() == FileChoice::Purpose::SAVE;
        ownChooser.open(save ? FileChooser::Mode::SAVE : FileChooser::Mode::OPEN,
                        FileChoice::title(choice->purpose(), choice->files()), std::move(filters),
                        utf8Path(chooserFolder(*choice)));
        chooserAnswers = choice;
        return;
    }
}

// The answer goes where the native dialog's would have gone; the next pass takes it from there.
void Gui::drawOwnChooser() {
    const std::optional<ChooserAnswer> answer = drawFileChooser(ownChooser);
    if (!answer || chooserAnswers == nullptr) return;
    std::exchange(chooserAnswers, nullptr)->answerFromChooser(answer->path);
}

void Gui::takeWindowRequests() {
    watchConsole();
    WindowRequests& asked = state.windowRequests;
    Requests& requests = state.requests;
    if (std::exchange(asked.openFileDialog, false)) ask(fileChoice, FileChoice::Purpose::OPEN);
    if (std::exchange(asked.saveFileDialog, false)) {
        if (state.editor.filePath.empty())
            ask(saveChoice, FileChoice::Purpose::SAVE);
        else
            saveEditorText(state.editor.filePath);
    }
    if (std::exchange(asked.saveAsDialog, false)) ask(saveChoice, FileChoice::Purpose::SAVE);
    if (std::exchange(asked.shareLink, false)) shareEditorProgram();
    if (const std::optional<float> factor = std::exchange(asked.zoom, std::nullopt)) zoom(*factor);
    if (std::optional<std::string> path = fileChoice.take()) requests.chooseFile(std::move(*path));
    if (std::optional<std::string> path = saveChoice.take()) {
        saveEditorText(*path);
        if (std::exchange(closeAfterSave, false) && !state.report.editorSave.failed) confirmClose();
    } else if (closeAfterSave && !saveChoice.isAsking()) {
        closeAfterSave = false; // the dialog was cancelled: the window stays
    }
    if (std::exchange(asked.saveHexDialog, false) && state.report.program.fileLoaded)
        ask(hexChoice, FileChoice::Purpose::SAVE);
    if (std::optional<std::string> path = hexChoice.take()) saveProgramHex(*path);
    if (std::exchange(asked.loadMemoryDialog, false))
        ask(memoryLoadChoice, FileChoice::Purpose::OPEN, FileChoice::Files::MEMORY);
    if (std::exchange(asked.saveMemoryDialog, false))
        ask(memorySaveChoice, FileChoice::Purpose::SAVE, FileChoice::Files::MEMORY);
    if (std::optional<std::string> path = memoryLoadChoice.take()) requests.loadMemoryFile(std::move(*path));
    if (std::optional<std::string> path = memorySaveChoice.take()) saveMemoryFile(*path);
    if (std::exchange(asked.openAssignmentDialog, false))
        ask(assignmentChoice, FileChoice::Purpose::OPEN, FileChoice::Files::ASSIGNMENTS);
    if (std::optional<std::string> path = assignmentChoice.take()) requests.openAssignment(std::move(*path));
    if (std::exchange(asked.exportTraceDialog, false))
        ask(traceChoice, FileChoice::Purpose::SAVE, FileChoice::Files::TRACE);
    if (std::exchange(asked.labRecordDialog, false) && state.report.program.fileLoaded)
        ask(recordChoice, FileChoice::Purpose::SAVE, FileChoice::Files::RECORD);
    if (std::optional<std::string> path = traceChoice.take()) saveTrace(*path);
    if (std::optional<std::string> path = recordChoice.take()) saveLabRecord(*path);
    openOwnChooser();
}
