#pragma once
// The user-interface object: the window's state, the GUI library's frame cycle and the settings.

#include <optional>
#include <string>

#include <SDL3/SDL.h>
#include <imgui.h>

#include "app/control/file_chooser.h"
#include "app/control/gui_state.h"
#include "app/control/share_link.h"
#include "app/file_dialog.h"
#include "sim/kestrin.h"

// The window's spine around the panels: the GUI library's context and frame cycle, the settings
// kept between runs, the file dialogs and the font zoom. The panels themselves are ui/'s; they
// receive the machine and the main loop's report read-only.
class Gui {
  public:
    Gui(SDL_Window& window, SDL_Renderer& renderer, kestrin& simulator)
        : window(window), renderer(renderer), simulator(simulator) {}
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    bool init();
    void shutdown();
    bool processEvent(const SDL_Event& event);
    void newFrame();
    // Lays out the main window and the floating windows for this frame.
    void draw();
    // Draws the frame and shows it.
    void render();
    // A box over the panels while a long program loads: how far it got (0 to 1) and a Cancel
    // button (or Escape). Returns false once the user cancelled.
    bool drawLoadProgress(double done);
    // Draws the last frame into the renderer's target without showing it (render and screenshots).
    void paint();

    // Carries out what the panels asked of the window itself (the open-file and save-file dialogs,
    // the zoom), and hands a path chosen in a dialog on: a program file to the main loop, the
    // editor's text to its file.
    void takeWindowRequests();
    // Writes the editor's text to the file chosen in the save dialog, and says how that went.
    void saveEditorText(const std::string& path);
    // The program in memory as Intel HEX ("Save as HEX..." in the File View), written atomically.
    void saveProgramHex(const std::string& path);
    // Every non-zero byte of memory as a memory file ("Save Memory..."), written atomically.
    void saveMemoryFile(const std::string& path);
    // Why path may not be written by Save as HEX... or Save Memory...: it is the loaded program's
    // file or the memory file last loaded (writing there would lose it); empty when it may.
    std::string wouldOverwriteInput(const std::string& path) const;
    // File > Export Trace and File > Lab Record, written atomically; said in the report's recordSave.
    void saveTrace(const std::string& path);
    void saveLabRecord(const std::string& path);
    // Stops narrating to a console stream that can no longer be written, and says so.
    void watchConsole();
    // The window's close button (SDL's quit event): true when nothing would be lost; with editor
    // text that no file holds, asks first and returns false ("Save and Close" or "Close without
    // Saving" send the quit event again).
    bool mayClose();
    // The editor's text is kept between runs in a file beside the settings (none while a script
    // plays): restored on the first frame, written again a little after each change and at the end.
    void restoreEditorText(const std::string& settingsName);
    void keepEditorText(bool now);
    // Ctrl +, Ctrl - and Ctrl 0: the user's font size, on top of the display's content scale.
    void zoom(float factor);
    // The editor's program as Share Link sends it: its text and the settings it is read under.
    SharedProgram editorProgram() const;
    // A share link (app/control/share_link.h) opens its program in the editor once the first frame
    // has restored the editor's own text, which is put aside beside the settings; false when link
    // is no share link (then it is a file's path). A link that cannot be read is said in a notice.
    bool openLink(const std::string& link);
    void openShared(SharedProgram program) { pendingShared = std::move(program); }

    // A program is in memory and neither paused nor halted.
    bool isRunning() const {
        return state.report.program.fileLoaded && !state.report.runState.paused && !simulator.isHalted();
    }

    // The panels' state, the main loop's report and the requests.
    GuiState state;

    SDL_Window& window;
    SDL_Renderer& renderer;
    // Read by the settings file's writer; only the main loop's pass changes it.
    const kestrin& simulator;
    // The path the open-file dialog hands over, possibly from another thread.
    FileChoice fileChoice;
    // The path the save-file dialog hands over (Ctrl+S in the window).
    FileChoice saveChoice;
    // The path the File View's "Save as HEX..." dialog hands over.
    FileChoice hexChoice;
    // The memory files of the Memory View's "Load Memory..." and "Save Memory...".
    FileChoice memoryLoadChoice;
    FileChoice memorySaveChoice;
    // The assignment file of File > Open Assignment...
    FileChoice assignmentChoice;
    // File > Export Trace... and File > Lab Record....
    FileChoice traceChoice;
    FileChoice recordChoice;
    // The script player's answer for the next open-file (or save-file) dialog, whichever of the
    // above it is: a program, a memory file, the editor's text or HEX. An empty path is Cancel.
    void answerNextDialog(FileChoice::Purpose purpose, std::string path);
    // Kestrin's own file chooser, for a question whose native dialog could not be shown, and the
    // choice it answers (one of the above; null while it is closed).
    FileChooser ownChooser;
    FileChoice* chooserAnswers = nullptr;
    // The bounds of the user's zoom (Ctrl +/-, kept between runs in state.zoom), and the scale the
    // style was last sized for.
    static constexpr float MIN_ZOOM = WindowZoom::MIN_ZOOM, MAX_ZOOM = WindowZoom::MAX_ZOOM;
    float appliedScale = 0.0f;

    // The name the editor's text is kept under between runs (a file beside the settings), empty
    // when none is; its text as last kept.
    std::string keptTextPath;
    std::string keptText;
    bool editorTextRestored = false;
    Uint64 keptTicks = 0;
    // The question asked when the window is closed with unsaved editor text.
    bool askBeforeClosing = false;
    bool closeConfirmed = false;
    bool closeAfterSave = false;

  private:
    void applyScale();
    void drawCloseQuestion();
    // Opens choice's dialog, or answers it with the script's answer for its purpose.
    void ask(FileChoice& choice, FileChoice::Purpose purpose,
             FileChoice::Files files = FileChoice::Files::PROGRAMS);
    std::optional<std::string> scriptedOpen, scriptedSave;
    void confirmClose();
    // Opens the window's own chooser for the first question whose native dialog failed, in the
    // folder of the file it is about; drawOwnChooser hands its answer to that question.
    void openOwnChooser();
    void drawOwnChooser();
    std::string chooserFolder(const FileChoice& choice) const;
    std::string suggestedName(const FileChoice& choice) const;
    void shareEditorProgram();
    void putSharedIntoEditor();
    std::optional<SharedProgram> pendingShared;
    ImGuiStyle baseStyle;
};
