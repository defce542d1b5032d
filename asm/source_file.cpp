#include "asm/source_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Windows would open in text mode (CR LF read as LF, Ctrl-Z as the end) and has no O_CLOEXEC.
#ifdef _WIN32
constexpr int READ_FLAGS = O_RDONLY | O_BINARY;
#else
constexpr int READ_FLAGS = O_RDONLY | O_CLOEXEC;
#endif

// Closes the descriptor however the read ends.
class FileDescriptor {
  public:
    explicit FileDescriptor(int descriptor) : descriptor(descriptor) {}
    ~FileDescriptor() {
        if (descriptor >= 0) ::close(descriptor);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return descriptor; }

  private:
    int descriptor;
};

} // namespace

SourceFileError::SourceFileError(const std::string& path, const std::string& cause)
    : std::runtime_error("Error: Cant Open the File ... " + path + "\n" + cause), why(cause) {}

std::string readFileBytes(const std::string& path, std::size_t maxBytes) {
    const FileDescriptor file(::open(path.c_str(), READ_FLAGS));
    if (file.get() < 0) throw SourceFileError(path, std::strerror(errno));

    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw SourceFileError(path, std::strerror(errno)); // EISDIR and EIO land here
        }
        if (count == 0) break;
        if (text.size() + static_cast<std::size_t>(count) > maxBytes)
            throw SourceFileError(path, std::strerror(EFBIG));
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

std::string readSourceText(const std::string& path) {
    std::string text = readFileBytes(path, MAX_SOURCE_BYTES);
    if (text.starts_with(UTF8_BYTE_ORDER_MARK)) text.erase(0, UTF8_BYTE_ORDER_MARK.size());
    return text;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    forEachLine(text, [&](std::string_view line, std::size_t) { lines.emplace_back(line); });
    return lines;
}

bool isBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

NumberedLines nonBlankLines(const std::string& text) {
    // Counted first, so the lists are allocated once at their size instead of growing by doubling.
    std::size_t kept = 0;
    forEachLine(text, [&](std::string_view line, std::size_t) { kept += isBlankLine(line) ? 0 : 1; });
    NumberedLines result;
    result.lines.reserve(kept);
    result.numbers.reserve(kept);
    result.total = forEachLine(text, [&](std::string_view line, std::size_t number) {
        if (isBlankLine(line)) return;
        result.lines.emplace_back(line);
        result.numbers.push_back(number);
    });
    return result;
}

NumberedLines readSourceLines(const std::string& path) {
    return nonBlankLines(readSourceText(path));
}
