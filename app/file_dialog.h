#pragma once
// The open-file and save-file dialogs (the host's: app/host.h). SDL may answer from another thread, and
// possibly only after the window is gone, so the answer goes into a guarded slot that the dialog shares with
// the Gui; the main loop takes the chosen path from there.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <SDL3/SDL.h>

class FileChoice {
  public:
    // Opens the dialog unless one is already open; returns at once. After answerNextWith, the
    // next dialog is not shown and answers that path at once (the script player's choose-file);
    // an empty path answers as Cancel does.
    // Save asks for a file to write (the editor's Ctrl+S); Open for one to read.
    enum class Purpose { OPEN, SAVE };
    // What the files hold: programs (.asm, .hex, .bin) or memory files (.csv).
    enum class Files { PROGRAMS, MEMORY };
    void ask(SDL_Window& window, Purpose purpose = Purpose::OPEN, Files files = Files::PROGRAMS);
    void answerNextWith(std::string path) { scriptedAnswer = std::move(path); }
    // The path chosen since the last call, if any; cancelling the dialog leaves none.
    std::optional<std::string> take();
    bool isAsking() const;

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
    };
    std::shared_ptr<Slot> slot = std::make_shared<Slot>();
    std::optional<std::string> scriptedAnswer;
};
