#pragma once
// kestrin --script FILE: replays user actions on the real window, one command a line, for demos,
// teaching material and automated checks.
//
//   click LABEL          press the widget labelled LABEL (or with the hidden id ##LABEL)
//   right-click LABEL    the same with the right button (a File View line's context menu)
//   hover LABEL          rest the mouse on the widget until its tooltip shows
//   type TEXT            type into the focused text field (\n is Enter, \t Tab, \\ a backslash)
//   key NAME             a key or chord: Enter, F5, Ctrl+Enter
//   frames N             run N passes of the main loop
//   until-halted N       run passes until the machine halts; an error if it has not after N
//   choose-file [PATH]   the next open-file dialog answers PATH without showing; no PATH: Cancel
//   save-as [PATH]       the next save-file dialog (Ctrl+S) answers PATH; no PATH: Cancel
//   state                print the STATE line of the window's machine on standard output
//   memory ADDR COUNT    print "MEMORY aaaa: xx xx ..." (ADDR hexadecimal, COUNT decimal)
//   shot PATH            save a screenshot (BMP)
//   # ...                a comment; blank lines are skipped too

#include <iosfwd>
#include <string>

#include "app/script/window_driver.h"

class ScriptPlayer {
  public:
    explicit ScriptPlayer(Application& application) : driver(application) {}

    // Plays the script to its end and returns 0, or stops at the first failing line, reports it
    // on standard error with its number and text, and returns 1.
    int play(std::istream& script);
    // Runs one command line; throws DriverError when it fails.
    void run(const std::string& line);

    WindowDriver driver;
};

// Starts the window and plays the script file in it: 0 at its end, 1 when a line failed or the
// file cannot be read, -1 when the window cannot start.
int runScript(const std::string& path);
