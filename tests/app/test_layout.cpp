// The window at every size and scale: where the first window opens, every widget inside its panel
// (or in a panel that scrolls to it) from 1024x600 to 4K at every zoom step, and every control
// within reach of the keyboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/gui_harness.h"
#include "tests/stream_capture.h"
#include "tests/test_files.h"

namespace {

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

TEST(Layout, FirstWindowFollowsTheContentScaleAndFitsTheScreen) {
    struct Case {
        SDL_Rect usable;
        float scale;
        SDL_Rect expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, 1.0f, {320, 180, 1280, 720}},  // centred
        {{0, 0, 1024, 600}, 1.0f, {0, 0, 1024, 600}},       // a small laptop: the whole screen
        {{0, 0, 3840, 2160}, 2.0f, {640, 360, 2560, 1440}}, // 4K at 200 %
        {{0, 0, 1920, 1080}, 1.5f, {0, 0, 1920, 1080}},     // grown by the scale, then fitted
        {{-1920, 30, 1920, 1050},
         1.0f,
         {-1600, 195, 1280, 720}},                    // a screen left of the first, a panel on top
        {{0, 0, 1280, 720}, 1.0f, {0, 0, 1280, 720}}, // Xvfb's screen without a window manager
    };
    for (const Case& c : cases) {
        const SDL_Rect place = firstWindowPlace(c.usable, c.scale);
        EXPECT_TRUE(sameRect(place, c.expected))
            << place.x << "," << place.y << " " << place.w << "x" << place.h << " for " << c.usable.w << "x"
            << c.usable.h << " at " << c.scale;
    }
}

class LayoutInTheWindow : public ::testing::Test {
  protected:
    ~LayoutInTheWindow() override { std::filesystem::remove(programPath); }

    void loadProgram() {
        std::string text = "; a long program, so that the File View scrolls\n";
        for (int i = 0; i < 60; ++i)
            text += "MVI A, " + std::to_string(i) + "\n";
        std::ofstream(programPath) << text << "HLT\n";
        ui.gui().fileChoice.answerNextWith(programPath);
        ui.click("Load File");
        ui.click("Step");
    }

    StreamCapture capture;
    GuiHarness ui;
    std::string programPath = tempPath("layout.asm");
};

// The window an item was laid out in: the innermost one whose rectangle holds the item's centre.
// Every item must lie inside its window's visible area, or that window must scroll (so that the
// rest can be brought into view); every window must lie inside the application window.
void expectEverythingInside(float width, float height) {
    const ImRect screen(0, 0, width, height);
    for (const ImGuiWindow* window : GImGui->Windows) {
        if (!window->WasActive || (window->Flags & ImGuiWindowFlags_Tooltip) || window->IsFallbackWindow)
            continue;
        SCOPED_TRACE(window->Name);
        if (window->ParentWindow == nullptr) {
            EXPECT_TRUE(screen.Contains(window->Rect())) << window->Pos.x << "," << window->Pos.y;
            continue;
        }
        // A child is inside its parent's visible area, or the parent scrolls to it.
        const ImGuiWindow* parent = window->ParentWindow;
        const ImRect inside = parent->InnerClipRect;
        const bool scrolls = parent->ScrollMax.x > 0 || parent->ScrollMax.y > 0;
        const ImRect rect = window->Rect();
        EXPECT_TRUE(scrolls || (rect.Min.x >= inside.Min.x - 1 && rect.Max.x <= inside.Max.x + 1 &&
                                rect.Min.y >= inside.Min.y - 1 && rect.Max.y <= inside.Max.y + 1))
            << "cut: " << rect.Min.x << "," << rect.Min.y << " - " << rect.Max.x << "," << rect.Max.y
            << " in " << inside.Min.x << "," << inside.Min.y << " - " << inside.Max.x << "," << inside.Max.y;
        EXPECT_GT(window->Size.y, 0.0f);
    }
    for (const RecordedItem& item : recordedItems()) {
        if (item.window == nullptr || !item.window->WasActive || item.window->IsFallbackWindow ||
            (item.window->Flags & ImGuiWindowFlags_Tooltip))
            continue;
        const ImGuiWindow* window = item.window;
        const bool scrolls = window->ScrollMax.x > 0 || window->ScrollMax.y > 0;
        const ImRect inside = window->Rect();
        // A selectable row reaches half the item spacing past the edge, where it is clipped.
        const ImVec2 slack(GImGui->Style.ItemSpacing.x + 1, GImGui->Style.ItemSpacing.y + 1);
        const bool whole =
            item.rect.Min.x >= inside.Min.x - slack.x && item.rect.Max.x <= inside.Max.x + slack.x &&
            item.rect.Min.y >= inside.Min.y - slack.y && item.rect.Max.y <= inside.Max.y + slack.y;
        EXPECT_TRUE(whole || scrolls)
            << "cut: \"" << item.label << "\" in " << window->Name << " " << item.rect.Min.x << ","
            << item.rect.Min.y << " - " << item.rect.Max.x << "," << item.rect.Max.y << " in " << inside.Min.x
            << "," << inside.Min.y << " - " << inside.Max.x << "," << inside.Max.y;
    }
}

// From a small laptop screen to 4K at 200 %, at every zoom step from the smallest to the largest:
// nothing in the main window cut, nothing off-screen, and the Console still at its end.
TEST_F(LayoutInTheWindow, EveryWidgetFitsOrScrollsAtEverySizeAndZoom) {
    loadProgram();
    struct Size {
        int width, height;
        float scale; // the display's, played by the zoom
    };
    for (const Size size :
         {Size{1024, 600, 1.0f}, Size{1280, 720, 1.0f}, Size{1920, 1080, 1.5f}, Size{3840, 2160, 2.0f}}) {
        SDL_SetWindowSize(&ui.gui().window, size.width, size.height);
        for (float zoom = Gui::MIN_ZOOM; zoom <= Gui::MAX_ZOOM * 1.001f; zoom *= 1.25f) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " zoom " +
                         std::to_string(zoom * size.scale));
            ui.gui().state.windowRequests.zoom =
                std::min(Gui::MAX_ZOOM, zoom * size.scale) / ui.gui().state.zoom.fontZoom;
            ui.pass(3);
            expectEverythingInside(static_cast<float>(size.width), static_cast<float>(size.height));
            ui.gui().state.requests.stepPressed(); // new narration: the Console stays at its end
            ui.pass(3);
            ImGuiWindow* lines = nullptr;
            for (ImGuiWindow* window : GImGui->Windows)
                if (std::string(window->Name).find("ConsoleLines") != std::string::npos) lines = window;
            ASSERT_NE(lines, nullptr);
            EXPECT_GE(lines->Scroll.y, lines->ScrollMax.y);
            EXPECT_GE(lines->Size.y, ImGui::GetTextLineHeightWithSpacing() * 3);
        }
    }
}

// From a small laptop screen to a large one: every Lab control lies inside the Lab panel's
// width (the interrupt keys and lines wrap), and the panel stays where it is when a run starts and
// when it ends.
TEST_F(LayoutInTheWindow, TheLabPanelFitsASmallScreenAndStaysPutAsARunStarts) {
    loadProgram();
    ui.click("##rules-intel");
    ui.click("Lab");
    for (const auto [width, height] : {std::pair{1024, 600}, std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        SDL_SetWindowSize(&ui.gui().window, width, height);
        ui.pass(3);
        const ImGuiWindow* lab = GuiHarness::activeWindow("LabPanel");
        ASSERT_NE(lab, nullptr);
        for (const char* id : {"##raise-trap", "##raise-7.5", "##raise-6.5", "##raise-5.5", "##hold-6.5",
                               "##hold-5.5", "##sid", "##stopRst"}) {
            const RecordedItem item = ui.item(id);
            EXPECT_EQ(item.window, lab) << id;
            EXPECT_LE(item.rect.Max.x, lab->InnerClipRect.Max.x + 1) << id;
            EXPECT_GE(item.rect.Min.x, lab->InnerClipRect.Min.x - 1) << id;
        }
        const float top = lab->Pos.y;
        ui.click("Play");
        ui.pass(3);
        EXPECT_FALSE(ui.gui().state.report.runState.paused);
        EXPECT_EQ(GuiHarness::activeWindow("LabPanel")->Pos.y, top);
        ui.click("Pause");
        ui.pass(2);
        EXPECT_EQ(GuiHarness::activeWindow("LabPanel")->Pos.y, top);
    }
}

// The unsaved-code question on a small screen at the largest zoom: the whole dialog on the screen,
// its buttons within reach.
TEST_F(LayoutInTheWindow, TheUnsavedCodeQuestionFitsASmallScreen) {
    ui.enterProgram("MVI A, 1\nHLT\n");
    SDL_SetWindowSize(&ui.gui().window, 1024, 600);
    ui.gui().state.windowRequests.zoom = Gui::MAX_ZOOM / ui.gui().state.zoom.fontZoom;
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
    ui.pass(3);
    const ImGuiWindow* question = GuiHarness::activeWindow("Unsaved code");
    ASSERT_NE(question, nullptr);
    const ImRect screen(0, 0, 1024, 600);
    EXPECT_TRUE(screen.Contains(question->Rect()))
        << question->Pos.x << "," << question->Pos.y << " " << question->Size.x << "x" << question->Size.y;
    std::set<std::string> buttons;
    for (const RecordedItem& item : recordedItems())
        if (item.window == question) {
            buttons.insert(item.label);
            EXPECT_TRUE(screen.Contains(item.rect)) << item.label;
        }
    for (const char* button : {"Save and Close", "Close without Saving", "Cancel"})
        EXPECT_TRUE(buttons.contains(button)) << button;
    ui.key("Escape");
    EXPECT_TRUE(ui.loop().running);
    EXPECT_EQ(GuiHarness::activeWindow("Unsaved code"), nullptr);
}

// Tab moves the focus from control to control, Ctrl+Tab from window to window: Execute All,
// Reset, the editor's text and the Assembled Code window's buttons are all reached.
TEST_F(LayoutInTheWindow, KeyboardReachesEveryControl) {
    loadProgram();
    ui.enterProgram("MVI A, 1\nHLT\n");
    ASSERT_TRUE(ui.gui().state.editor.showAssembledCode);
    std::set<std::string> reached;
    const auto focused = [&] {
        const ImGuiID id = GImGui->ActiveId != 0 ? GImGui->ActiveId : GImGui->NavId;
        for (const RecordedItem& item : recordedItems())
            if (item.id == id && id != 0) return item.label;
        return std::string();
    };
    const auto tabAround = [&](int presses) {
        for (int i = 0; i < presses; ++i) {
            reached.insert(focused());
            ui.key(GImGui->ActiveId != 0 ? "Escape" : "Tab");
        }
    };
    // The floating windows first (Ctrl+Tab goes back and forth between the last two), then the
    // main window, once clicked.
    tabAround(30);
    ui.key("Ctrl+Tab");
    tabAround(30);
    ui.key("Ctrl+Tab");
    tabAround(30);
    ui.click("Step");
    tabAround(80);
    for (const char* label : {"Execute All", "Reset", "Step", "Load File", "Assemble", "Load into Memory"})
        EXPECT_TRUE(reached.contains(label)) << label;
    EXPECT_TRUE(GImGui->NavCursorVisible);
}

} // namespace
