#pragma once
// Writing a file so that no failure loses the old one. The new content goes to a temporary file
// beside the target, is flushed to the disk and only then renamed over the target; a full disk, a
// lost device or a refused folder leaves the old file whole and the temporary one removed. The
// temporary file has a name nobody can guess and is created only if nothing (no file, no link)
// holds that name yet, so that nothing planted in a shared folder receives the content.

#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

// A file that could not be written. what() names the file; cause() is the system's reason
// ("No space left on device", "Permission denied").
class FileWriteError : public std::runtime_error {
  public:
    FileWriteError(const std::string& path, std::string cause, bool opened)
        : std::runtime_error(path), why(std::move(cause)), wasOpened(opened) {}
    const std::string& cause() const { return why; }
    // Whether the temporary file could be made at all (false: the folder refuses new files).
    bool opened() const { return wasOpened; }

  private:
    std::string why;
    bool wasOpened;
};

// File names are UTF-8 throughout Kestrin (on Windows its code page is UTF-8), while a
// std::filesystem::path made from a plain string would read it in the system's own encoding.
std::filesystem::path utf8Path(const std::string& name);
std::string utf8Name(const std::filesystem::path& path);

// Writes what write puts into the stream to path, atomically as above. A symbolic link is
// followed, so the file it names is replaced and the link stays, unless another user made the
// link; an existing file keeps its permissions. A file marked read-only, or one that belongs to
// another user, is refused, never replaced. Throws FileWriteError.
void writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write);
void writeFileAtomically(const std::string& path, std::string_view content);
