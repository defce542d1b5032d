#include "io/file_writer.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string reason(int error) {
    return std::generic_category().message(error == 0 ? EIO : error);
}

#ifndef _WIN32
std::uint32_t ownerOf(const fs::path& file, bool ofALinkItself) {
    struct stat status {};
    const int found = ofALinkItself ? ::lstat(file.c_str(), &status) : ::stat(file.c_str(), &status);
    return found == 0 ? status.st_uid : ::geteuid();
}
#endif

// A symbolic link is followed only when the user made it, or the owner of its folder did (as the
// system's own links in /dev): a link that another user planted in a shared folder could send
// the content anywhere the user may write.
void refuseAPlantedLink(const fs::path& link, const std::string& path) {
#ifndef _WIN32
    const std::uint32_t owner = ownerOf(link, true);
    const fs::path folder = link.has_parent_path() ? link.parent_path() : fs::path(".");
    if (owner != ::geteuid() && owner != ownerOf(folder, false))
        throw FileWriteError(path, "the name is a symbolic link that belongs to another user", false);
#else
    (void)link;
    (void)path;
#endif
}

// The file a path leads to: the target of a symbolic link (relative to the link's folder),
// otherwise the path itself.
fs::path resolvedTarget(const fs::path& path, const std::string& name) {
    std::error_code failed;
    fs::path target = path;
    for (int hops = 0; hops < 40 && fs::is_symlink(target, failed); ++hops) {
        refuseAPlantedLink(target, name);
        const fs::path next = fs::read_symlink(target, failed);
        if (failed) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// --- The few calls that differ between POSIX and Windows, on a plain file descriptor. ---

#ifdef _WIN32
int createExclusively(const fs::path& file) {
    return _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}
int writeSome(int descriptor, const char* data, std::size_t size) {
    constexpr std::size_t MOST = 1 << 30; // _write takes an unsigned int
    return _write(descriptor, data, static_cast<unsigned>(size < MOST ? size : MOST));
}
bool flushToDisk(int descriptor) {
    return _commit(descriptor) == 0;
}
// Windows knows only the read-only mark, and a read-only file is never replaced.
void keepPermissions(int, fs::perms) {}
int closeFile(int descriptor) {
    return _close(descriptor);
}
#else
int createExclusively(const fs::path& file) {
    // O_EXCL also refuses a symbolic link planted under the name, dangling or not.
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}
ssize_t writeSome(int descriptor, const char* data, std::size_t size) {
    return ::write(descriptor, data, size);
}
bool flushToDisk(int descriptor) {
    return ::fsync(descriptor) == 0;
}
// Set on the open file, never by name: the name could be swapped for a link meanwhile.
void keepPermissions(int descriptor, fs::perms old) {
    (void)::fchmod(descriptor, static_cast<mode_t>(old & fs::perms::mask));
}
int closeFile(int descriptor) {
    return ::close(descriptor);
}
#endif

// A name beside the target that nobody can guess ahead: a planted file or link under the name
// the writer will use would otherwise receive the content, or redirect it.
fs::path unpredictableNameBeside(const fs::path& target) {
    // The clock is mixed in for a library whose random_device is not random (older MinGW).
    static std::random_device entropy;
    static std::mt19937_64 numbers(
        (std::uint64_t{entropy()} << 32 | entropy()) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static const char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string tail = ".tmp-";
    std::uniform_int_distribution<int> digit(0, 35);
    for (int i = 0; i < 12; ++i)
        tail += DIGITS[digit(numbers)];
    fs::path name = target;
    name += tail;
    return name;
}

// Makes a new temporary file beside the target. A name that exists already (by chance, or
// planted) is never opened: another name is drawn.
int createTemporary(const fs::path& target, fs::path& temporary, const std::string& path) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = unpredictableNameBeside(target);
        const int descriptor = createExclusively(temporary);
        if (descriptor >= 0) return descriptor;
        if (errno != EEXIST) throw FileWriteError(path, reason(errno), false);
    }
    throw FileWriteError(path, reason(EEXIST), false);
}

bool writeAll(int descriptor, std::string_view content) {
    while (!content.empty()) {
        const auto written = writeSome(descriptor, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Writes content into the new file and closes it; it reaches the disk before the rename, so that
// the rename never makes visible a file whose content a crash could still lose.
void fillTemporary(int descriptor, std::string_view content, const std::string& path) {
    errno = 0;
    const bool written = writeAll(descriptor, content) && flushToDisk(descriptor);
    const int cause = errno;
    const bool closed = closeFile(descriptor) == 0;
    if (!written || !closed) throw FileWriteError(path, reason(written ? errno : cause), true);
}

// Writes content into a device or pipe in place.
void writeInPlace(const fs::path& file, std::string_view content, const std::string& path) {
    std::FILE* stream = std::fopen(utf8Name(file).c_str(), "wb");
    if (!stream) throw FileWriteError(path, reason(errno), false);
    errno = 0;
    const bool written =
        std::fwrite(content.data(), 1, content.size(), stream) == content.size() && std::fflush(stream) == 0;
    const int cause = errno;
    const bool closed = std::fclose(stream) == 0;
    if (!written || !closed) throw FileWriteError(path, reason(written ? errno : cause), true);
}

// A file the user may not mean to lose is refused, not replaced: one marked read-only (even
// for an administrator, who could write it anyway) and one that belongs to another user.
void refuseAForeignFile(const fs::path& target, const fs::file_status& old, const std::string& path) {
    if (!fs::is_regular_file(old)) return;
#ifndef _WIN32
    if (ownerOf(target, false) != ::geteuid())
        throw FileWriteError(path, "the file belongs to another user", false);
#endif
    if ((old.permissions() & fs::perms::owner_write) == fs::perms::none)
        throw FileWriteError(path, "the file is read-only", false);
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
    const fs::path target = resolvedTarget(utf8Path(path), path);
    std::error_code failed;
    const fs::file_status old = fs::status(target, failed);
    if (fs::is_directory(old)) throw FileWriteError(path, reason(EISDIR), false);
    refuseAForeignFile(target, old, path);
    // A device or a pipe (/dev/null, /dev/stdout) has no old content to keep, and must never be
    // replaced by a plain file: it is written in place.
    if (fs::exists(old) && !fs::is_regular_file(old)) return writeInPlace(target, content, path);

    fs::path temporary;
    const int descriptor = createTemporary(target, temporary, path);
    try {
        if (fs::is_regular_file(old)) keepPermissions(descriptor, old.permissions());
        fillTemporary(descriptor, content, path);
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
