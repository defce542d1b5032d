// The window's file dialogs: the host's native ones (app/host.h), answered by the script player
// when it has an answer ready, and Kestrin's own chooser when no native dialog can be had.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/gui.h"
#include "io/file_writer.h"
#include "ui/file_chooser.h"

void Gui::answerNextDialog(FileChoice::Purpose purpose, std::string path) {
    (purpose == FileChoice::Purpose::SAVE ? scriptedSave : scriptedOpen) = std::move(path);
}

void Gui::ask(FileChoice& choice, FileChoice::Purpose purpose, FileChoice::Files files) {
    std::optional<std::string>& scripted = purpose == FileChoice::Purpose::SAVE ? scriptedSave : scriptedOpen;
    if (scripted) choice.answerNextWith(*std::exchange(scripted, std::nullopt));
    choice.ask(window, purpose, files);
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
                               &traceChoice, &recordChoice}) {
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
    if (std::exchange(asked.exportTraceDialog, false))
        ask(traceChoice, FileChoice::Purpose::SAVE, FileChoice::Files::TRACE);
    if (std::exchange(asked.labRecordDialog, false) && state.report.program.fileLoaded)
        ask(recordChoice, FileChoice::Purpose::SAVE, FileChoice::Files::RECORD);
    if (std::optional<std::string> path = traceChoice.take()) saveTrace(*path);
    if (std::optional<std::string> path = recordChoice.take()) saveLabRecord(*path);
    openOwnChooser();
}
