#pragma once
// The window's fonts: the GUI library's built-in font for ASCII, as it has always looked, and DejaVu
// Sans Mono merged behind it for every character the built-in font lacks (Latin-1 and Latin
// Extended-A letters, dashes and quotes), so that text the student types shows as typed.

// Adds both to the current context's font atlas. Call once, after the context is created.
void addWindowFonts();
