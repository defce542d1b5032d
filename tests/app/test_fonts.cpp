// The window's font draws what students type beyond ASCII: accented letters of Latin-1 and Latin
// Extended-A, dashes, quotes and the ellipsis that word processors put into handouts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <imgui.h>

#include "tests/app/gui_harness.h"
#include "tests/test_files.h"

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

TEST(Fonts, ALongPathInTheFileViewKeepsTheFilesNameInView) {
    const TempFolder folder("fonts");
    std::filesystem::path deep = folder.path();
    for (int level = 0; level < 12; ++level)
        deep /= "Kurs 2026 – Mikroprozessoren, Übungen";
    std::filesystem::create_directories(deep);
    const std::filesystem::path program = deep / "Übung 3 – Schleifen.asm";
    std::ofstream(program) << "MVI A, 5\nHLT\n";
    GuiHarness window;
    window.gui().fileChoice.answerNextWith(program.string());
    window.click("Load File");
    window.pass(2);
    const std::string shown = window.frameText();
    EXPECT_NE(shown.find("..."), std::string::npos) << shown;
    EXPECT_NE(shown.find("Übungen/Übung 3 – Schleifen.asm"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(folder.path().string()), std::string::npos) << shown;
}
