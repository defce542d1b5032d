#include "app/control/examples.h"

#include <filesystem>
#include <system_error>

#include "io/file_writer.h"

std::string findExamplesFolder(const std::string& programFolder) {
    if (programFolder.empty()) return "";
    const std::filesystem::path base = utf8Path(programFolder);
    const std::filesystem::path candidates[] = {base / "examples",
                                                base / ".." / "share" / "doc" / "kestrin" / "examples",
                                                base / ".." / "docs" / "examples"};
    for (const std::filesystem::path& folder : candidates) {
        bool complete = true;
        std::error_code ignored;
        for (const Example& example : EXAMPLES)
            complete = complete && std::filesystem::is_regular_file(folder / example.file, ignored);
        if (complete) return utf8Name(folder.lexically_normal());
    }
    return "";
}
