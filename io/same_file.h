#pragma once
// Whether two paths lead to the same file, so that a save never writes over a file it was asked to
// read (the program, the memory file).

#include <string>

// The same path, a link to it, a hard link, or (for files not yet made) the same place once "."
// and ".." are resolved.
bool sameFile(const std::string& a, const std::string& b);
