#include "app/control/examples.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/control/gui_state.h"

#include "io/file_writer.h"

std::string findExamplesFolder(const std::string& programFolder) {
    if (programFolder.empty()) return "";
    const std::filesystem::path base = utf8Path(programFolder);
    // /usr/share/doc may be left out of an installation (minimal systems and containers exclude
    // it), so the Debian package keeps the examples with its other data in /usr/share/kestrin.
    const std::filesystem::path candidates[] = {base / "examples",
                                                base / ".." / "share" / "kestrin" / "examples",
#ifdef KESTRIN_SOURCE_TREE_EXAMPLES
                                                base / ".." / "docs" / "examples"
#endif
    };
    for (const std::filesystem::path& folder : candidates) {
        bool complete = true;
        std::error_code ignored;
        for (const Example& example : EXAMPLES)
            complete = complete && std::filesystem::is_regular_file(folder / example.file, ignored);
        if (complete) return utf8Name(folder.lexically_normal());
    }
    return "";
}

void chooseExample(GuiState& gui, const Example& example) {
    std::string_view settings = example.settings;
    while (!settings.empty()) {
        const std::size_t end = settings.find('\n');
        const std::string_view line = settings.substr(0, end);
        gui.forEachKeptPanel([&](auto& panel) { panel.readSetting(line, gui.requests); });
        settings = end == std::string_view::npos ? std::string_view() : settings.substr(end + 1);
    }
    gui.requests.chooseFile(gui.help.examplesFolder + "/" + example.file);
}
