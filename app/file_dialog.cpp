#include "app/file_dialog.h"

#include <cstdio>
#include <iterator>
#include <utility>

#include "app/host.h"

namespace {

using Files = FileChoice::Files;
constexpr SDL_DialogFileFilter ALL_FILES = {"All files", "*"};

// One row a kind of file, in the order of Files: the dialog's titles and the filter that shows
// that kind (with "All files" after it).
struct FileKind {
    const char* openTitle;
    const char* saveTitle;
    SDL_DialogFileFilter filters[2];
};
constexpr FileKind FILE_KINDS[] = {
    // Program sources are plain text; hex and bin are the names students often give them.
    {"Select Program File", "Save Program As", {{"Program files", "asm;hex;bin"}, ALL_FILES}},
    // Memory files (kestrin-run --load-memory/--save-memory) are text records, usually .csv.
    {"Load Memory File", "Save Memory File", {{"Memory files", "csv;txt"}, ALL_FILES}},
    // Assignment files (File > Open Assignment...), as kestrin-grade reads them.
    {"Open Assignment", "Open Assignment", {{"Assignments", "toml"}, ALL_FILES}},
    {"Export Trace", "Export Trace", {{"Trace (CSV)", "csv"}, ALL_FILES}},
    {"Save Lab Record", "Save Lab Record", {{"Lab record (HTML)", "html;htm"}, ALL_FILES}},
};
static_assert(std::size(FILE_KINDS) == static_cast<std::size_t>(Files::RECORD) + 1);

const FileKind& kindOf(Files files) {
    return FILE_KINDS[static_cast<std::size_t>(files)];
}

} // namespace

const char* FileChoice::title(Purpose purpose, Files files) {
    return purpose == Purpose::SAVE ? kindOf(files).saveTitle : kindOf(files).openTitle;
}

std::span<const SDL_DialogFileFilter> FileChoice::filters(Files files) {
    return kindOf(files).filters;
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
