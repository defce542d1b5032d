#include "log/stream_check.h"

#include "log/console_log.h"

#include <cerrno>
#include <iostream>
#include <system_error>

StreamCheck checkStream(std::ostream& stream, std::FILE* file) {
    errno = 0;
    stream.flush();
    const bool flushFailed = std::fflush(file) != 0;
    const int cause = errno;
    return {flushFailed || stream.fail() || std::ferror(file) != 0, cause};
}

StreamCheck checkStandardOutput() {
    StreamCheck check = checkStream(std::cout, stdout);
    if (check.failed && check.cause == 0) check.cause = console::standardOutputError();
    return check;
}

std::string causeText(int error) {
    if (error == 0) return "";
    return ": " + std::generic_category().message(error);
}
