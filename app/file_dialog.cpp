#include "app/file_dialog.h"

#include <cstdio>
#include <utility>

#include "app/host.h"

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
    host::askForFile(window, purpose, files, token);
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
