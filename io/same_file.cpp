#include "io/same_file.h"

#include <filesystem>
#include <system_error>

#include "io/file_writer.h"

bool sameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code failed;
    if (a == b || fs::equivalent(utf8Path(a), utf8Path(b), failed)) return true;
    const auto whereA = fs::weakly_canonical(fs::absolute(utf8Path(a), failed), failed);
    if (failed) return false;
    const auto whereB = fs::weakly_canonical(fs::absolute(utf8Path(b), failed), failed);
    return !failed && whereA == whereB;
}
