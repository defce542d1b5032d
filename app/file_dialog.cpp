#include "app/file_dialog.h"

#include <cstdio>
#include <iterator>
#include <utility>

#include "app/host.h"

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

// Assignment files (File > Open Assignment...), as kestrin-grade reads them.
constexpr SDL_DialogFileFilter ASSIGNMENT_FILTERS[] = {
    {"Assignments", "toml"},
    {"All files", "*"},
};
constexpr SDL_DialogFileFilter TRACE_FILTERS[] = {
    {"Trace (CSV)", "csv"},
    {"All files", "*"},
};
constexpr SDL_DialogFileFilter RECORD_FILTERS[] = {
    {"Lab record (HTML)", "html;htm"},
    {"All files", "*"},
};

} // namespace

const char* FileChoice::title(Purpose purpose, Files files) {
    const bool save = purpose == Purpose::SAVE;
    if (files == Files::MEMORY) return save ? "Save Memory File" : "Load Memory File";
    if (files == Files::ASSIGNMENTS) return "Open Assignment";
    if (files == Files::TRACE) return "Export Trace";
    if (files == Files::RECORD) return "Save Lab Record";
    return save ? "Save Program As" : "Select Program File";
}

std::span<const SDL_DialogFileFilter> FileChoice::filters(Files files) {
    if (files == Files::MEMORY) return MEMORY_FILTERS;
    if (files == Files::ASSIGNMENTS) return ASSIGNMENT_FILTERS;
    if (files == Files::TRACE) return TRACE_FILTERS;
    if (files == Files::RECORD) return RECORD_FILTERS;
    return PROGRAM_FILTERS;
}

void FileChoice::ask(SDL_Window& window, Purpose purpose, Files files) {
    void* token = beginAsking();
    if (token == nullptr) return;
    askedPurpose = purpose;
    askedFiles = files;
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

bool FileChoice::takeNativeFailure() {
    const std::lock_guard lock(slot->guard);
    return std::exchange(slot->nativeFailed, false);
}

void FileChoice::answerFromChooser(const std::string& path) {
    settle(*slot, path.c_str());
}

// Cancel is an empty list, or (zenity) a list of one empty name: nothing chosen either way.
void FileChoice::settle(Slot& answered, const char* path) {
    const std::lock_guard lock(answered.guard);
    answered.asking = false;
    answered.nativeFailed = false;
    if (path != nullptr && path[0] != '\0') answered.chosen = path;
}

void SDLCALL FileChoice::answer(void* token, const char* const* fileList, int) {
    const std::unique_ptr<std::shared_ptr<Slot>> owner(static_cast<std::shared_ptr<Slot>*>(token));
    Slot& answered = **owner;
    if (fileList == nullptr) {
        // No native dialog could be shown: the question stays open for the window's own chooser.
        std::fprintf(stderr, "Open File Dialog Error: %s\n", SDL_GetError());
        const std::lock_guard lock(answered.guard);
        answered.nativeFailed = true;
    } else {
        settle(answered, fileList[0]);
    }
    // Wakes the main loop, which may be asleep waiting for events while nothing runs.
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        SDL_Event wake{};
        wake.type = SDL_EVENT_USER;
        SDL_PushEvent(&wake);
    }
}
