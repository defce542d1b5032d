// Kestrin in the browser: Load File opens the browser's file picker, a save is handed to the
// browser as a download named after what it holds (or written back to the file it came from where
// the browser allows that), the settings are kept in localStorage, and the editor's text in the
// tab's own sessionStorage and in localStorage for the next new tab (an other tab's text about to
// be replaced there is put aside first, never lost). Share Link is the page's (index.html).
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

// The browser's file picker. The chosen files are copied into /Files, side by side, so that a
// program's INCLUDE finds the files chosen with it, and the first one's path is handed to
// kestrinFileChosen with the dialog's token; a cancelled picker hands over null. Where the browser
// has the File System Access API, its picker is used and the first file's handle kept, so that a
// save under the same name writes back into that file (index.html's kestrinSave).
EM_JS(void, showFilePicker, (void* token, bool memoryFiles), {
    const extensions = memoryFiles ? ['.csv', '.mem', '.txt'] : ['.asm', '.hex', '.ihx', '.bin', '.s', '.txt'];
    let answered = false;
    const answer = (path) => {
        if (answered) return;
        answered = true;
        Module._kestrinFileChosen(token, path === null ? 0 : stringToNewUTF8(path));
    };
    const named = (file) => file.name.split('/').join('_');
    const take = (files, handle) => Promise.all(files.map((file) => file.arrayBuffer())).then((contents) => {
        FS.mkdirTree('/Files');
        files.forEach((file, i) => FS.writeFile('/Files/' + named(file), new Uint8Array(contents[i])));
        if (handle) (window.kestrinHandles = window.kestrinHandles || {})[named(files[0])] = handle;
        answer('/Files/' + named(files[0]));
    }, () => answer(null));
    if (window.showOpenFilePicker) {
        const types = [{description: memoryFiles ? 'Memory files' : 'Program files',
                        accept: {'text/plain': extensions}}];
        window.showOpenFilePicker({types: types, multiple: !memoryFiles}).then(
            (handles) => Promise.all(handles.map((handle) => handle.getFile())).then(
                (files) => take(files, handles[0]), () => answer(null)),
            () => answer(null));
        return;
    }
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = extensions.join(',');
    input.multiple = !memoryFiles;
    input.style.display = 'none';
    document.body.appendChild(input);
    input.addEventListener('cancel', () => { input.remove(); answer(null); });
    input.addEventListener('change', () => {
        input.remove();
        const files = Array.from(input.files);
        if (files.length === 0) return answer(null);
        take(files, null);
    });
    input.click();
});

// The file at PATH becomes a download named NAME in the browser and is removed (the page's
// kestrinSave may write it back to the file it came from instead, where the browser allows).
EM_JS(void, handToBrowser, (const char* path, const char* name), {
    const file = UTF8ToString(path);
    let bytes;
    try {
        bytes = FS.readFile(file);
        FS.unlink(file);
    } catch (e) {
        return;
    }
    if (window.kestrinSave && window.kestrinSave(UTF8ToString(name), bytes)) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
});

// A kept text: the tab's own (sessionStorage, which a reload keeps) before the one all tabs share.
EM_JS(char*, storedText, (const char* key, bool tabsOwn), {
    let value = null;
    try {
        if (tabsOwn) value = sessionStorage.getItem(UTF8ToString(key));
        if (value === null) value = localStorage.getItem(UTF8ToString(key));
    } catch (e) {
    }
    if (tabsOwn && value !== null) window.kestrinTabText = value;
    return value === null ? 0 : stringToNewUTF8(value);
});

// Keeps TEXT under KEY. A text of the tab's own goes to sessionStorage too; when the shared copy
// in localStorage is not the one this tab read or wrote last, another tab wrote it since, and it is
// put aside (KEY.others, the newest few) before this tab's replaces it.
EM_JS(bool, storeText, (const char* key, const char* text, bool tabsOwn), {
    const name = UTF8ToString(key);
    const value = UTF8ToString(text);
    try {
        if (tabsOwn) {
            sessionStorage.setItem(name, value);
            const shared = localStorage.getItem(name);
            if (shared !== null && shared !== value && shared !== window.kestrinTabText) {
                // Put aside as far as the storage has room: fewer kept when it is nearly full.
                let others = JSON.parse(localStorage.getItem(name + '.others') || '[]')
                                 .filter((other) => other.text !== shared);
                others.unshift({text: shared, time: Date.now()});
                for (others = others.slice(0, 8); others.length > 0; others.pop()) {
                    try {
                        localStorage.setItem(name + '.others', JSON.stringify(others));
                        break;
                    } catch (full) {
                    }
                }
            }
            window.kestrinTabText = value;
        }
        localStorage.setItem(name, value);
        return true;
    } catch (e) {
        return false; // storage full or switched off
    }
});

// The name the next download takes, and the outcome of a save for the page's own messages.
EM_JS(void, offerName, (const char* name), { window.kestrinSaveName = UTF8ToString(name); });

// The page compresses the program into the link (index.html's kestrinShare).
EM_JS(void, shareOnPage, (const char* settings, const char* text), {
    if (window.kestrinShare) window.kestrinShare(UTF8ToString(settings), UTF8ToString(text));
});

// clang-format on

namespace {

// Save writes here, under the name the download gets; the file is then handed to the browser.
// Messages name the file as "/Downloads/NAME", where the browser puts it.
constexpr const char* DOWNLOADS_FOLDER = "/Downloads";
constexpr const char* KEY_PREFIX = "kestrin.";
std::string nextSaveName = "program.asm";

// The editor's text is the tab's own; the settings are everyone's.
bool isTabsOwn(const std::string& name) {
    return name == std::string(KEY_PREFIX) + "editor";
}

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

void askForFile(SDL_Window&, FileChoice::Purpose purpose, FileChoice::Files files, void* token) {
    if (purpose == FileChoice::Purpose::OPEN) {
        showFilePicker(token, files == FileChoice::Files::MEMORY);
        return;
    }
    ::mkdir(DOWNLOADS_FOLDER, 0755);
    const std::string path = std::string(DOWNLOADS_FOLDER) + "/" + nextSaveName;
    const char* const chosen[] = {path.c_str(), nullptr};
    FileChoice::answer(token, chosen, 0);
}

void suggestSaveName(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return;
    nextSaveName = name;
    offerName(name.c_str());
}

// Only what the save dialog pointed at is a download, under the name it was saved as; a script's
// own paths stay in the page's file system.
void fileSaved(const std::string& path, FileChoice::Files) {
    const std::string folder = std::string(DOWNLOADS_FOLDER) + "/";
    if (path.rfind(folder, 0) != 0) return;
    handToBrowser(path.c_str(), path.substr(folder.size()).c_str());
}

std::optional<std::string> shareLinkNow(const std::string& pageAddress, const SharedProgram& program) {
    shareProgram(pageAddress, program);
    return "";
}

std::string shareProgram(const std::string&, const SharedProgram& program) {
    shareOnPage(program.settings.c_str(), program.text.c_str());
    return "";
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
    char* text = storedText(name.c_str(), isTabsOwn(name));
    if (text == nullptr) return {};
    KeptText kept{std::string(text), ""};
    std::free(text);
    return kept;
}

std::optional<std::string> keep(const std::string& name, std::string_view text) {
    if (storeText(name.c_str(), std::string(text).c_str(), isTabsOwn(name))) return std::nullopt;
    return "the browser's storage is full or switched off";
}

} // namespace host
