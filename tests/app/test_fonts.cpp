// The window's font draws what students type beyond ASCII: accented letters of Latin-1 and Latin
// Extended-A, dashes, quotes and the ellipsis that word processors put into handouts.

#include <gtest/gtest.h>

#include <imgui.h>

#include "tests/app/gui_harness.h"

TEST(Fonts, EveryCharacterOfAnEuropeanFileNameOrCommentHasAGlyph) {
    GuiHarness window;
    window.pass();
    ImFont* font = ImGui::GetFont();
    const char16_t characters[] = u"Übung 3 – Schleifen äöüß éèêçñ ÅØÆ őűłŁŽžčĆ ‘quoted’ “quoted” … — € ©°±";
    for (const char16_t c : characters) {
        if (c == 0) break;
        EXPECT_TRUE(font->IsGlyphInFont(static_cast<ImWchar>(c)))
            << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

TEST(Fonts, TextTypedIntoTheEditorIsKeptAsTyped) {
    GuiHarness window;
    const std::string comment = "; Übung 3 – Schleifen “Zähler” …";
    window.enterProgram(comment + "\nHLT");
    EXPECT_NE(window.gui().state.editor.codeBuffer.find(comment.substr(2)), std::string::npos);
}
