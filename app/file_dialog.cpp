#include "app/file_dialog.h"

#include <cstdio>
#include <iterator>
#include <utility>

namespace {

// Program sources are plain text; hex and bin are the names students often give them.
constexpr SDL_DialogFileFilter PROGRAM_FILTERS[] = {
    {"Program files", "asm;hex;bin"},
    {"All files", "*"},
};
// Memory files (kestrin-run --load-memory/--save-memory) are text records, usually .csv.
constexpr SDL_DialogFileFilter MEMORY_FILTERS[] = {
    {"Memory files", "csv;txt"},
    {"All files", "*"},
};

const char* dialogTitle(FileChoice::Purpose purpose, FileChoice::Files files) {
    const bool save = purpose == FileChoice::Purpose::SAVE;
    if (files == FileChoice::Files::MEMORY) return save ? "Save Memory File" : "Load Memory File";
    return save ? "Save Program As" : "Select Program File";
}

} // namespace

void FileChoice::ask(SDL_Window& window, Purpose purpose, Files files) {
    void* token = beginAsking();
    if (token == nullptr) return;
    if (scriptedAnswer) {
        const std::string path = std::move(*scriptedAnswer);
        scriptedAnswer.reset();
        const char* const chosen[] = {path.c_str(), nullptr};
        answer(token, chosen, 0);
        return;
    }
#ifdef __EMSCRIPTEN__
    askBrowser(purpose, token);
    return;
#endif
    const SDL_PropertiesID properties = SDL_CreateProperties();
    const bool save = purpose == Purpose::SAVE;
    const bool memory = files == Files::MEMORY;
    SDL_SetStringProperty(properties, SDL_PROP_FILE_DIALOG_TITLE_STRING, dialogTitle(purpose, files));
    SDL_SetPointerProperty(properties, SDL_PROP_FILE_DIALOG_FILTERS_POINTER,
                           const_cast<SDL_DialogFileFilter*>(memory ? MEMORY_FILTERS : PROGRAM_FILTERS));
    SDL_SetNumberProperty(properties, SDL_PROP_FILE_DIALOG_NFILTERS_NUMBER,
                          memory ? std::size(MEMORY_FILTERS) : std::size(PROGRAM_FILTERS));
    SDL_SetPointerProperty(properties, SDL_PROP_FILE_DIALOG_WINDOW_POINTER, &window);
    SDL_SetBooleanProperty(properties, SDL_PROP_FILE_DIALOG_MANY_BOOLEAN, false);
    SDL_ShowFileDialogWithProperties(save ? SDL_FILEDIALOG_SAVEFILE : SDL_FILEDIALOG_OPENFILE,
                                     &FileChoice::answer, token, properties);
    SDL_DestroyProperties(properties);
}

std::optional<std::string> FileChoice::take() {
    const std::lock_guard lock(slot->guard);
    return std::exchange(slot->chosen, std::nullopt);
}

bool FileChoice::isAsking() const {
    const std::lock_guard lock(slot->guard);
    return slot->asking;
}

// The token keeps the slot alive until the answer comes, whenever that is.
void* FileChoice::beginAsking() {
    const std::lock_guard lock(slot->guard);
    if (slot->asking) return nullptr;
    slot->asking = true;
    return new std::shared_ptr<Slot>(slot);
}

void SDLCALL FileChoice::answer(void* token, const char* const* fileList, int) {
    const std::unique_ptr<std::shared_ptr<Slot>> owner(static_cast<std::shared_ptr<Slot>*>(token));
    Slot& answered = **owner;
    if (fileList == nullptr) std::fprintf(stderr, "Open File Dialog Error: %s\n", SDL_GetError());
    {
        const std::lock_guard lock(answered.guard);
        answered.asking = false;
        // Cancel is an empty list, or (zenity) a list of one empty name: nothing chosen either way.
        if (fileList != nullptr && fileList[0] != nullptr && fileList[0][0] != '\0')
            answered.chosen = fileList[0];
    }
    // Wakes the main loop, which may be asleep waiting for events while nothing runs.
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        SDL_Event wake{};
        wake.type = SDL_EVENT_USER;
        SDL_PushEvent(&wake);
    }
}
