#include "app/control/file_chooser.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "io/file_writer.h"

namespace fs = std::filesystem;

namespace {

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Folders first, then files, each by name without regard to case, as file managers list them.
bool listedBefore(const FileChooser::Entry& first, const FileChooser::Entry& second) {
    if (first.folder != second.folder) return first.folder;
    return lowerCase(first.name) < lowerCase(second.name);
}

// A folder's rows: hidden entries (a leading dot) and entries that vanish or cannot be examined
// while it is read are left out, as a native dialog leaves them out.
std::vector<FileChooser::Entry> listFolder(const fs::path& folder, std::error_code& failed,
                                           const auto& keepFile) {
    std::vector<FileChooser::Entry> rows;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, failed);
    for (const fs::directory_iterator end; !failed && it != end; it.increment(failed)) {
        const std::string name = utf8Name(it->path().filename());
        if (name.empty() || name[0] == '.') continue;
        std::error_code unreadable;
        const bool folderEntry = it->is_directory(unreadable);
        if (unreadable) continue;
        if (!folderEntry && !keepFile(it->path())) continue;
        const std::uintmax_t size = folderEntry ? 0 : it->file_size(unreadable);
        rows.push_back({name, folderEntry, unreadable ? 0 : size});
    }
    std::sort(rows.begin(), rows.end(), listedBefore);
    return rows;
}

} // namespace

void FileChooser::open(Mode mode, std::string title, std::vector<Filter> filters, const fs::path& folder) {
    shown = true;
    chooserMode = mode;
    chooserTitle = std::move(title);
    filterList = std::move(filters);
    activeFilter = 0;
    name.clear();
    message.clear();
    replaceAsked.clear();
    listed.clear();
    current.clear();
    enter(folder);
    if (current.empty()) {
        std::error_code ignored;
        enter(fs::current_path(ignored));
    }
}

void FileChooser::enter(const fs::path& folder) {
    std::error_code failed;
    const fs::path absolute = fs::absolute(folder, failed).lexically_normal();
    std::vector<Entry> rows;
    if (!failed)
        rows = listFolder(absolute, failed, [this](const fs::path& file) { return matchesFilter(file); });
    if (failed) {
        message = "Cannot open the folder " + utf8Name(folder) + ": " + failed.message();
        return;
    }
    // A normalised folder path ends in a separator unless it is a root; drop it so parent_path()
    // goes up one level.
    current = absolute.has_relative_path() && absolute.filename().empty() ? absolute.parent_path() : absolute;
    listed = std::move(rows);
    message.clear();
}

std::string FileChooser::folderText() const {
    return utf8Name(current);
}

void FileChooser::setFilter(std::size_t index) {
    if (index >= filterList.size() || index == activeFilter) return;
    activeFilter = index;
    enter(current);
}

bool FileChooser::matchesFilter(const fs::path& file) const {
    if (filterList.empty()) return true;
    const std::string& extensions = filterList[activeFilter].extensions;
    if (extensions == "*") return true;
    const std::string extension = lowerCase(utf8Name(file.extension()));
    if (extension.size() < 2) return false;
    std::size_t start = 0;
    while (start <= extensions.size()) {
        const std::size_t end = std::min(extensions.find(';', start), extensions.size());
        if (lowerCase(extensions.substr(start, end - start)) == extension.substr(1)) return true;
        start = end + 1;
    }
    return false;
}

void FileChooser::select(const Entry& entry) {
    if (!entry.folder) name = entry.name;
}

std::optional<std::string> FileChooser::activate(const Entry& entry) {
    if (entry.folder) {
        enter(current / utf8Path(entry.name));
        return std::nullopt;
    }
    name = entry.name;
    return choose();
}

std::optional<std::string> FileChooser::choose() {
    if (name.empty()) {
        message = chooserMode == Mode::OPEN ? "Choose a file to open." : "Type a name for the file.";
        return std::nullopt;
    }
    const fs::path named = utf8Path(name);
    return chosen(named.is_absolute() ? named : current / named);
}

std::optional<std::string> FileChooser::chosen(const fs::path& path) {
    std::error_code failed;
    const fs::file_status status = fs::status(path, failed);
    if (fs::is_directory(status)) {
        enter(path);
        name.clear();
        return std::nullopt;
    }
    if (chooserMode == Mode::OPEN && !fs::exists(status)) {
        message =
            "There is no file " + utf8Name(path.filename()) + " in " + utf8Name(path.parent_path()) + ".";
        return std::nullopt;
    }
    if (chooserMode == Mode::SAVE && !fs::is_directory(path.parent_path(), failed)) {
        message = "There is no folder " + utf8Name(path.parent_path()) + ".";
        return std::nullopt;
    }
    if (chooserMode == Mode::SAVE && fs::exists(status) && path != replaceAsked) {
        replaceAsked = path;
        message = utf8Name(path.filename()) + " already exists. Press Save again to replace it.";
        return std::nullopt;
    }
    shown = false;
    message.clear();
    return utf8Name(path.lexically_normal());
}
