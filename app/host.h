#pragma once
// What the desktop and the browser do differently, in one seam: asking for a file, handing a
// saved file to the user, and keeping texts (the settings, the editor's text) between runs. One
// implementation of each is built, picked by CMake: app/platform/desktop_host.cpp (SDL's native
// dialogs, files in the settings folder) or app/platform/web_host.cpp (the browser's file picker
// and downloads, localStorage). Everything above the seam is written once against it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <SDL3/SDL.h>

#include "app/control/share_link.h"
#include "app/file_dialog.h"

namespace host {

// Shows the dialog that asks for a file to open or to save, and returns at once. The answer comes
// later (possibly from another thread) through FileChoice::answer with token.
void askForFile(SDL_Window& window, FileChoice::Purpose purpose, FileChoice::Files files, void* token);

// The name the next save dialog offers (the file's own name, without a folder): the browser names
// its download so. The desktop's dialogs start from the folder instead (Gui::chooserFolder).
void suggestSaveName(const std::string& name);

// The window has just written a file the save dialog chose. The desktop has nothing more to do;
// the browser hands it to the user as a download.
void fileSaved(const std::string& path, FileChoice::Files files);

// The name the settings are kept under (a file's path on the desktop, a storage key in the
// browser), or empty when this run keeps nothing (the desktop names no home folder).
std::string settingsName();

// The name a text kept beside the settings goes under (the editor's text: "editor.asm").
std::string nameBeside(const std::string& settingsName, const std::string& leaf);

// Where an earlier version left its settings (the desktop's imgui.ini in the working folder),
// read once when none are kept yet; empty when there are none (always in the browser).
std::string earlierSettingsName();

// Makes ready the place texts are kept in (the settings folder); the cause when it cannot be.
std::optional<std::string> prepareKeeping(const std::string& settingsName);

// A kept text as read: none when nothing is kept under the name yet. When something is there
// that cannot be read (too large, unreadable, a symbolic link) the cause says why, and it is to be
// left as it is.
struct KeptText {
    std::optional<std::string> text;
    std::string cause;
    bool unreadable() const { return !cause.empty(); }
};
KeptText readKept(const std::string& name, std::size_t maxBytes);

// Keeps text under name, replacing what was kept; the cause when it cannot.
std::optional<std::string> keep(const std::string& name, std::string_view text);

// Share Link: the editor's program as a link that holds it (app/control/share_link.h), copied to
// the clipboard. The browser's page packs it into its own address and says so on the page; the
// desktop packs it onto the page address the settings name (SharePage=), and tells the window what
// to say. program's settings are the lines of the settings file it needs (its syntax and CPU rules).
std::string shareProgram(const std::string& pageAddress, const SharedProgram& program);

// The script player's share: the link made at once (the desktop, on pageAddress), empty when the
// page makes it and prints its "LINK ..." line itself (the browser), none when there is no page
// address to make it on.
std::optional<std::string> shareLinkNow(const std::string& pageAddress, const SharedProgram& program);

// Opens a file for reading its bytes as they are (no text mode), not inherited by programs the
// window starts; the descriptor, or -1 with errno set.
int openForReading(const std::string& path);

// The editor's text is kept again at most this often while the student types (milliseconds): a
// file written on every key would cost the desktop's disk, while the browser's page may be closed
// at any moment and never says goodbye.
extern const unsigned KEEP_TEXT_EVERY_MS;

// Where a console stream that can no longer be written is pointed: output there costs nothing.
extern const char* const NULL_DEVICE;

} // namespace host
