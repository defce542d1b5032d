#pragma once
// The open-file and save-file dialogs (the host's: app/host.h). SDL may answer from another thread, and
// possibly only after the window is gone, so the answer goes into a guarded slot that the dialog shares with
// the Gui; the main loop takes the chosen path from there. When no native dialog can be had (a Linux
// desktop with neither a file portal nor zenity), the question stays open for Kestrin's own chooser
// (app/control/file_chooser.h), whose answer goes into the same slot.

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include <SDL3/SDL.h>

class FileChoice {
  public:
    // Opens the dialog unless one is already open; returns at once. After answerNextWith, the
    // next dialog is not shown and answers that path at once (the script player's choose-file);
    // an empty path answers as Cancel does.
    // Save asks for a file to write (the editor's Ctrl+S); Open for one to read.
    enum class Purpose { OPEN, SAVE };
    // What the files hold: programs (.asm, .hex, .bin), memory files (.csv), assignments (.toml),
    // the instruction trace (.csv) or the lab record (.html).
    enum class Files { PROGRAMS, MEMORY, ASSIGNMENTS, TRACE, RECORD };
    void ask(SDL_Window& window, Purpose purpose = Purpose::OPEN, Files files = Files::PROGRAMS);
    void answerNextWith(std::string path) { scriptedAnswer = std::move(path); }
    // The path chosen since the last call, if any; cancelling the dialog leaves none.
    std::optional<std::string> take();
    bool isAsking() const;
    // What the last question asked for.
    Purpose purpose() const { return askedPurpose; }
    Files files() const { return askedFiles; }

    // True once after the native dialog could not be shown: the question is still open, and the
    // window's own chooser is to answer it with answerFromChooser (an empty path is Cancel).
    bool takeNativeFailure();
    void answerFromChooser(const std::string& path);

    // The dialogs' titles and filters, the same for the native dialog and Kestrin's own.
    static const char* title(Purpose purpose, Files files);
    static std::span<const SDL_DialogFileFilter> filters(Files files);

    // Marks a dialog as open and returns the token its answer must carry, or null when one is
    // open already.
    void* beginAsking();
    // SDL's answer, with the token: a null list on error, an empty list on cancel, else the paths.
    static void SDLCALL answer(void* token, const char* const* fileList, int filter);

  private:
    struct Slot {
        std::mutex guard;
        std::optional<std::string> chosen;
        bool asking = false;
        bool nativeFailed = false;
    };
    // Settles the question: path chosen (none or empty: nothing chosen).
    static void settle(Slot& answered, const char* path);
    std::shared_ptr<Slot> slot = std::make_shared<Slot>();
    std::optional<std::string> scriptedAnswer;
    Purpose askedPurpose = Purpose::OPEN;
    Files askedFiles = Files::PROGRAMS;
};
