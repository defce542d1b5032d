// Kestrin in the browser: Load File opens the browser's file picker, a save is handed to the
// browser as a download, and the settings and the editor's text are kept in localStorage.
#include "app/host.h"

#include <emscripten.h>
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

// The page's JavaScript side; clang-format would take it for C++.
// clang-format off
EM_JS_DEPS(kestrin_web_host, "$stringToNewUTF8,$UTF8ToString,$FS");

// The browser's file picker. The chosen file is copied into /uploads and its path handed to
// kestrinFileChosen with the dialog's token; a cancelled picker hands over null.
EM_JS(void, showFilePicker, (void* token), {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = '.asm,.hex,.ihx,.bin,.s,.txt';
    input.style.display = 'none';
    document.body.appendChild(input);
    let answered = false;
    const answer = (path) => {
        if (answered) return;
        answered = true;
        input.remove();
        Module._kestrinFileChosen(token, path === null ? 0 : stringToNewUTF8(path));
    };
    input.addEventListener('cancel', () => answer(null));
    input.addEventListener('change', () => {
        const file = input.files[0];
        if (!file) return answer(null);
        file.arrayBuffer().then((bytes) => {
            FS.mkdirTree('/uploads');
            const path = '/uploads/' + file.name.split('/').join('_');
            FS.writeFile(path, new Uint8Array(bytes));
            answer(path);
        }, () => answer(null));
    });
    input.click();
});

// The file at PATH becomes a download named NAME in the browser and is removed.
EM_JS(void, handToBrowser, (const char* path, const char* name), {
    const file = UTF8ToString(path);
    let bytes;
    try {
        bytes = FS.readFile(file);
        FS.unlink(file);
    } catch (e) {
        return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
});

EM_JS(char*, storedText, (const char* key), {
    let value = null;
    try {
        value = localStorage.getItem(UTF8ToString(key));
    } catch (e) {
    }
    return value === null ? 0 : stringToNewUTF8(value);
});

EM_JS(bool, storeText, (const char* key, const char* text), {
    try {
        localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        return true;
    } catch (e) {
        return false; // storage full or switched off
    }
});

// clang-format on

namespace {

// Save writes here; the file is then handed to the browser.
constexpr const char* DOWNLOADS_FOLDER = "/downloads";
constexpr const char* KEY_PREFIX = "kestrin.";

} // namespace

// The browser's answer to the file picker: the path (allocated by the page, freed here) or null.
extern "C" EMSCRIPTEN_KEEPALIVE void kestrinFileChosen(void* token, char* path) {
    const char* const list[] = {path, nullptr};
    FileChoice::answer(token, list, 0);
    std::free(path);
}

namespace host {

const unsigned KEEP_TEXT_EVERY_MS = 0;
const char* const NULL_DEVICE = "/dev/null";

void askForFile(SDL_Window&, FileChoice::Purpose purpose, FileChoice::Files, void* token) {
    if (purpose == FileChoice::Purpose::OPEN) {
        showFilePicker(token);
        return;
    }
    ::mkdir(DOWNLOADS_FOLDER, 0755);
    const std::string path = std::string(DOWNLOADS_FOLDER) + "/program";
    const char* const chosen[] = {path.c_str(), nullptr};
    FileChoice::answer(token, chosen, 0);
}

// Only what the save dialog pointed at is a download; a script's own paths stay in the page's
// file system. Intel HEX (Save as HEX...) is known by its first record.
void fileSaved(const std::string& path, FileChoice::Files files) {
    if (path.rfind(std::string(DOWNLOADS_FOLDER) + "/", 0) != 0) return;
    const char* name = "program.asm";
    if (files == FileChoice::Files::MEMORY) {
        name = "memory.csv";
    } else if (files == FileChoice::Files::TRACE) {
        name = "trace.csv";
    } else if (files == FileChoice::Files::RECORD) {
        name = "lab-record.html";
    } else if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        if (std::fgetc(file) == ':') name = "program.hex";
        std::fclose(file);
    }
    handToBrowser(path.c_str(), name);
}

int openForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

std::string settingsName() {
    return std::string(KEY_PREFIX) + "settings";
}

// "editor.asm" beside the settings is the key "kestrin.editor".
std::string nameBeside(const std::string&, const std::string& leaf) {
    return KEY_PREFIX + leaf.substr(0, leaf.find('.'));
}

std::string earlierSettingsName() {
    return "";
}

std::optional<std::string> prepareKeeping(const std::string&) {
    return std::nullopt;
}

KeptText readKept(const std::string& name, std::size_t) {
    char* text = storedText(name.c_str());
    if (text == nullptr) return {};
    KeptText kept{std::string(text), ""};
    std::free(text);
    return kept;
}

std::optional<std::string> keep(const std::string& name, std::string_view text) {
    if (storeText(name.c_str(), std::string(text).c_str())) return std::nullopt;
    return "the browser's storage is full or switched off";
}

} // namespace host
