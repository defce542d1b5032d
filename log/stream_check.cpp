#include "log/stream_check.h"

#include <cerrno>
#include <system_error>

StreamCheck checkStream(std::ostream& stream, std::FILE* file) {
    errno = 0;
    stream.flush();
    const bool flushFailed = std::fflush(file) != 0;
    const int cause = errno;
    return {flushFailed || stream.fail() || std::ferror(file) != 0, cause};
}

std::string causeText(int error) {
    if (error == 0) return "";
    return ": " + std::generic_category().message(error);
}
