#pragma once
// Kestrin's own file chooser, drawn as a modal window while the FileChooser is open.

#include <optional>
#include <string>

#include "app/control/file_chooser.h"

// What the user did in the chooser this frame: chose a file (its path) or cancelled (empty).
struct ChooserAnswer {
    std::string path;
    bool cancelled() const { return path.empty(); }
};

// Draws the chooser while it is open; returns the answer in the frame it is given.
std::optional<ChooserAnswer> drawFileChooser(FileChooser& chooser);
