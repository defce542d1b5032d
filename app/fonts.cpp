#include "app/fonts.h"

#include <cstddef>

#include <imgui.h>

// Built into the program from the font file by cmake/EmbedFile.cmake.
extern const unsigned char fallbackFontData[];
extern const std::size_t fallbackFontData_size;

void addWindowFonts() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ImFont* builtIn = atlas.AddFontDefault();
    // Merged into the built-in font: a glyph is taken from here only when the built-in font has
    // none. The bytes are the program's own and must not be freed by the atlas.
    ImFontConfig fallback;
    fallback.MergeMode = true;
    fallback.FontDataOwnedByAtlas = false;
    fallback.DstFont = builtIn;
    static const ImWchar ranges[] = {
        0x0020, 0x017F, // Basic Latin, Latin-1 Supplement, Latin Extended-A
        0x2010, 0x205E, // General Punctuation: dashes, quotes, ellipsis
        0x20AC, 0x20AC, // the euro sign
        0,
    };
    atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(fallbackFontData),
                               static_cast<int>(fallbackFontData_size), 0.0f, &fallback, ranges);
}
