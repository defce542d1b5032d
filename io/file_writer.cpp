#include "io/file_writer.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#define KESTRIN_GETPID _getpid
#else
#include <unistd.h>
#define KESTRIN_GETPID getpid
#endif

namespace fs = std::filesystem;

namespace {

std::string reason(int error) {
    return std::generic_category().message(error == 0 ? EIO : error);
}

// The file a path leads to: the target of a symbolic link (relative to the link's folder),
// otherwise the path itself.
fs::path resolvedTarget(const fs::path& path) {
    std::error_code failed;
    fs::path target = path;
    for (int hops = 0; hops < 40 && fs::is_symlink(target, failed); ++hops) {
        const fs::path next = fs::read_symlink(target, failed);
        if (failed) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// A name beside the target that no other writer uses at the same time.
fs::path temporaryBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    fs::path temporary = target;
    temporary += ".tmp-" + std::to_string(KESTRIN_GETPID()) + "-" + std::to_string(counter++);
    return temporary;
}

// Pushes the bytes from the system's cache to the disk, so that the rename never makes visible a
// file whose content a crash could still lose.
bool flushToDisk(std::FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

// Writes content into file (made or emptied); toDisk also waits until it is on the disk.
void writeInto(const fs::path& file, std::string_view content, const std::string& path, bool toDisk) {
    std::FILE* stream = std::fopen(utf8Name(file).c_str(), "wb");
    if (!stream) throw FileWriteError(path, reason(errno), false);
    errno = 0;
    const bool written = std::fwrite(content.data(), 1, content.size(), stream) == content.size() &&
                         std::fflush(stream) == 0 && (!toDisk || flushToDisk(stream));
    const int cause = errno;
    const bool closed = std::fclose(stream) == 0;
    if (!written || !closed) throw FileWriteError(path, reason(written ? errno : cause), true);
}

} // namespace

fs::path utf8Path(const std::string& name) {
    return fs::path(std::u8string(name.begin(), name.end()));
}

std::string utf8Name(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

void writeFileAtomically(const std::string& path, std::string_view content) {
    const fs::path target = resolvedTarget(utf8Path(path));
    std::error_code failed;
    const fs::file_status old = fs::status(target, failed);
    if (fs::is_directory(old)) throw FileWriteError(path, reason(EISDIR), false);
    // A device or a pipe (/dev/null, /dev/stdout) has no old content to keep, and must never be
    // replaced by a plain file: it is written in place.
    if (fs::exists(old) && !fs::is_regular_file(old)) return writeInto(target, content, path, false);

    const fs::path temporary = temporaryBeside(target);
    try {
        writeInto(temporary, content, path, true);
        if (fs::is_regular_file(old)) fs::permissions(temporary, old.permissions(), failed);
        fs::rename(temporary, target, failed);
        if (failed) throw FileWriteError(path, failed.message(), true);
    } catch (const FileWriteError&) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

void writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write) {
    std::ostringstream content;
    write(content);
    writeFileAtomically(path, content.view());
}
