#pragma once
// The native open-file dialog. SDL may answer from another thread, so the chosen path waits in a
// guarded slot until the main loop takes it.

#include <mutex>
#include <optional>
#include <string>

#include <SDL3/SDL.h>

class FileChoice {
  public:
    // Opens the dialog unless one is already open; returns at once.
    void ask(SDL_Window& window);
    // The path chosen since the last call, if any; cancelling the dialog leaves none.
    std::optional<std::string> take();
    bool isAsking() const;

    // SDL's answer: a null list on error, an empty list on cancel, else the chosen paths.
    static void SDLCALL answer(void* choice, const char* const* fileList, int filter);

  private:
    void settle(std::optional<std::string> path);

    mutable std::mutex guard;
    std::optional<std::string> chosen;
    bool asking = false;
};
