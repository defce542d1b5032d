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

} // namespace

void FileChoice::ask(SDL_Window& window) {
    {
        const std::lock_guard lock(guard);
        if (asking) return;
        asking = true;
    }
    const SDL_PropertiesID properties = SDL_CreateProperties();
    SDL_SetStringProperty(properties, SDL_PROP_FILE_DIALOG_TITLE_STRING, "Select Program File");
    SDL_SetPointerProperty(properties, SDL_PROP_FILE_DIALOG_FILTERS_POINTER,
                           const_cast<SDL_DialogFileFilter*>(PROGRAM_FILTERS));
    SDL_SetNumberProperty(properties, SDL_PROP_FILE_DIALOG_NFILTERS_NUMBER, std::size(PROGRAM_FILTERS));
    SDL_SetPointerProperty(properties, SDL_PROP_FILE_DIALOG_WINDOW_POINTER, &window);
    SDL_SetBooleanProperty(properties, SDL_PROP_FILE_DIALOG_MANY_BOOLEAN, false);
    SDL_ShowFileDialogWithProperties(SDL_FILEDIALOG_OPENFILE, &FileChoice::answer, this, properties);
    SDL_DestroyProperties(properties);
}

std::optional<std::string> FileChoice::take() {
    const std::lock_guard lock(guard);
    return std::exchange(chosen, std::nullopt);
}

bool FileChoice::isAsking() const {
    const std::lock_guard lock(guard);
    return asking;
}

void SDLCALL FileChoice::answer(void* choice, const char* const* fileList, int) {
    auto& self = *static_cast<FileChoice*>(choice);
    if (fileList == nullptr) {
        std::fprintf(stderr, "Open File Dialog Error: %s\n", SDL_GetError());
        self.settle(std::nullopt);
    } else {
        self.settle(fileList[0] != nullptr ? std::optional<std::string>(fileList[0]) : std::nullopt);
    }
}

void FileChoice::settle(std::optional<std::string> path) {
    const std::lock_guard lock(guard);
    asking = false;
    if (path) chosen = std::move(path);
}
