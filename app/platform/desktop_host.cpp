// Kestrin on a desktop: SDL's native file dialogs, and the texts kept between runs in files in
// the settings folder (app/platform/settings_folder.h).
#include "app/host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <system_error>

#include "app/platform/settings_folder.h"
#include "asm/source_file.h"
#include "io/file_writer.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The settings file name inside the folder: the GUI library's own format and name.
constexpr const char* SETTINGS_FILE = "imgui.ini";

// Paths are UTF-8 throughout Kestrin; std::filesystem takes them as such only from char8_t.
std::optional<std::string> processEnvironment(const char* name) {
#ifdef _WIN32
    // The wide environment holds the user's folder names exactly, whatever the code page.
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wideName.c_str());
    if (value == nullptr) return std::nullopt;
    const int size = WideCharToMultiByte(CP_UTF8, 0, value, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(size - 1));
    return utf8;
#else
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
#endif
}

// A kept text is never followed through a symbolic link: a link planted in the settings folder
// must not make Kestrin read, or write over, a file elsewhere.
constexpr const char* LINK_REFUSED = "a symbolic link, which Kestrin does not follow";

bool isLink(const std::string& name) {
    std::error_code failed;
    return std::filesystem::is_symlink(utf8Path(name), failed);
}

} // namespace

namespace host {

const unsigned KEEP_TEXT_EVERY_MS = 2000;

#ifdef _WIN32
const char* const NULL_DEVICE = "NUL";
#else
const char* const NULL_DEVICE = "/dev/null";
#endif

void askForFile(SDL_Window& window, FileChoice::Purpose purpose, FileChoice::Files files, void* token) {
    const SDL_PropertiesID properties = SDL_CreateProperties();
    const bool save = purpose == FileChoice::Purpose::SAVE;
    const std::span<const SDL_DialogFileFilter> filters = FileChoice::filters(files);
    SDL_SetStringProperty(properties, SDL_PROP_FILE_DIALOG_TITLE_STRING, FileChoice::title(purpose, files));
    SDL_SetPointerProperty(properties, SDL_PROP_FILE_DIALOG_FILTERS_POINTER,
                           const_cast<SDL_DialogFileFilter*>(filters.data()));
    SDL_SetNumberProperty(properties, SDL_PROP_FILE_DIALOG_NFILTERS_NUMBER,
                          static_cast<Sint64>(filters.size()));
    SDL_SetPointerProperty(properties, SDL_PROP_FILE_DIALOG_WINDOW_POINTER, &window);
    SDL_SetBooleanProperty(properties, SDL_PROP_FILE_DIALOG_MANY_BOOLEAN, false);
    SDL_ShowFileDialogWithProperties(save ? SDL_FILEDIALOG_SAVEFILE : SDL_FILEDIALOG_OPENFILE,
                                     &FileChoice::answer, token, properties);
    SDL_DestroyProperties(properties);
}

void suggestSaveName(const std::string&) {}

void fileSaved(const std::string&, FileChoice::Files) {}

std::optional<std::string> shareLinkNow(const std::string& pageAddress, const SharedProgram& program) {
    if (pageAddress.empty()) return std::nullopt;
    return shareLink(pageAddress, program);
}

std::string shareProgram(const std::string& pageAddress, const SharedProgram& program) {
    if (pageAddress.empty())
        return "Share Link needs the address of your course's Kestrin page: add the line "
               "SharePage=ADDRESS to the settings file (" +
               settingsName() + ").";
    const std::string link = shareLink(pageAddress, program);
    if (link.size() > LONGEST_SHARE_LINK)
        return "This program is too long for a link (" + std::to_string(link.size() / 1000) +
               " KB; a link holds about 16 KB): save it to a file and send that instead.";
    if (!SDL_SetClipboardText(link.c_str()))
        return "The link could not be copied (" + std::string(SDL_GetError()) + "): " + link;
    return "The link to this program is copied: paste it anywhere. " + link;
}

// Windows would read in text mode (CR LF as LF, Ctrl-Z as the end) and has no O_CLOEXEC.
int openForReading(const std::string& path) {
#ifdef _WIN32
    return ::open(path.c_str(), O_RDONLY | O_BINARY);
#else
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

std::string settingsName() {
#ifdef _WIN32
    constexpr SettingsPlatform platform = SettingsPlatform::WINDOWS;
    constexpr const char* separator = "\\";
#else
    constexpr SettingsPlatform platform = SettingsPlatform::XDG;
    constexpr const char* separator = "/";
#endif
    const std::string folder = settingsFolder(platform, processEnvironment);
    return folder.empty() ? "" : folder + separator + SETTINGS_FILE;
}

std::string nameBeside(const std::string& settingsName, const std::string& leaf) {
    return utf8Name(utf8Path(settingsName).parent_path() / leaf);
}

std::string earlierSettingsName() {
    std::error_code failed;
    const bool there = std::filesystem::is_regular_file(OLD_SETTINGS_FILE, failed) ||
                       std::filesystem::is_symlink(OLD_SETTINGS_FILE, failed);
    return there ? OLD_SETTINGS_FILE : "";
}

std::optional<std::string> prepareKeeping(const std::string& settingsName) {
    const std::filesystem::path folder = utf8Path(settingsName).parent_path();
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (!failed) return std::nullopt;
    return "the folder " + utf8Name(folder) + " cannot be made (" + failed.message() + ")";
}

KeptText readKept(const std::string& name, std::size_t maxBytes) {
    if (isLink(name)) return {std::nullopt, LINK_REFUSED};
    std::error_code failed;
    if (!std::filesystem::exists(utf8Path(name), failed)) return {};
    try {
        return {readFileBytes(name, maxBytes), ""};
    } catch (const SourceFileError& error) {
        return {std::nullopt, error.cause()};
    }
}

std::optional<std::string> keep(const std::string& name, std::string_view text) {
    if (isLink(name)) return LINK_REFUSED;
    try {
        writeFileAtomically(name, text);
        return std::nullopt;
    } catch (const FileWriteError& error) {
        return error.cause();
    }
}

} // namespace host
