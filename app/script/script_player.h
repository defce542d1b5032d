#pragma once
// kestrin --script FILE: replays user actions on the real window, one command a line, for demos,
// teaching material and automated checks.
//
//   click LABEL          press the widget labelled LABEL (or with the hidden id ##LABEL)
//   right-click LABEL    the same with the right button (a File View line's context menu)
//   double-click LABEL   two presses of the left button (a file in Kestrin's own file chooser)
//   hover LABEL          rest the mouse on the widget until its tooltip shows
//   type TEXT            type into the focused text field (\n is Enter, \t Tab, \\ a backslash)
//   key NAME             a key or chord: Enter, F5, Ctrl+Enter
//   frames N             run N passes of the main loop
//   until-halted N       run passes until the machine halts; an error if it has not after N
//   wait SECONDS         let the window run in real time, Play's clock included
//   speed N              Play's speed: N instructions per second (1 to 1000000), or "full"
//   choose-file [PATH]   the next open-file dialog answers PATH without showing; no PATH: Cancel
//   save-as [PATH]       the next save-file dialog (Ctrl+S) answers PATH; no PATH: Cancel
//   state                print the STATE line of the window's machine on standard output
//   memory ADDR COUNT    print "MEMORY aaaa: xx xx ..." (ADDR hexadecimal, COUNT decimal)
//   interrupt LINE       raise trap, 7.5, 6.5, 5.5 or intr until taken (Intel 8085 rules only)
//   in PORT VALUE        set an input port's switches (two hex digits each)
//   ports                print "PORTS 01=0F ..." for the window's machine, as kestrin-run --ports
//   sid 0|1              set the SID pin that RIM reads
//   board NAME|FILE      the Kit tab's board: kit, lab, a board file, or none
//   pad KEY              press a key of the kit's pad: 0-F NEXT EXEC GO SUBST EXREG STEP RESET VECT
//   display              print the kit's six digits: "DISPLAY 1234 42", as kestrin-run --display
//   device DEVICE        put a chip on the board, KIND@ADDRESS[,option=value...] as kestrin-run
//                        --device (the Intel rules come with it); its port activity is recorded
//   port-log FILE        write the port activity so far as CSV, as kestrin-run --port-log
//   shot PATH            save a screenshot (BMP)
//   # ...                a comment; blank lines are skipped too
//
// A line holds at most 64 KB. SIGINT and SIGTERM end a script within a second (status 130 and
// 143), and so does its time limit (--script-timeout, status 1).

#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "app/script/script_stop.h"
#include "app/script/script_text.h"
#include "app/script/window_driver.h"

class ScriptPlayer {
  public:
    // The STATE and MEMORY lines go to output, reports of failures to errors. guard, when given, is
    // asked before every pass whether the script must stop; path names the script in reports.
    explicit ScriptPlayer(Application& application, std::ostream& output = std::cout,
                          std::ostream& errors = std::cerr, ScriptGuard* guard = nullptr,
                          std::string path = "")
        : driver(application), output(output), errors(errors), guard(guard), path(std::move(path)) {
        if (guard != nullptr) driver.beforePass = [guard] { guard->check(); };
    }

    // Plays the script to its end and returns 0. Stops at the first failing line, reports it on
    // standard error with its number and text, and returns 1; so it does when the script cannot be
    // read or standard output cannot be written. Stopped by a signal, it returns 130 or 143.
    int play(ScriptReader& script);
    // The same for a script held in a stream (a test's text).
    int play(std::istream& script);
    // Plays line number `number` of a script (a blank line or a comment does nothing); returns
    // false after reporting the failure as play does. The browser plays a script line by line.
    bool playLine(int number, std::string line);
    // Runs one command line (without leading blanks); throws ScriptError when it fails.
    void run(const std::string& line);

    WindowDriver driver;

  private:
    void print(const std::string& line);
    void reportFailure(const std::optional<ScriptLine>& line, const ScriptReader& script,
                       const std::exception& error) const;
    int reportLost(int cause) const;

    std::ostream& output;
    std::ostream& errors;
    ScriptGuard* guard;
    std::string path;
};

// Starts the window and plays the script file in it: 0 at its end, 1 when a line failed, the file
// cannot be read, standard output cannot be written or the time limit (in seconds) ran out, 130
// or 143 after SIGINT or SIGTERM, -1 when the window cannot start. A programFile is loaded as
// Load File loads it before the first line plays.
int runScript(const std::string& path, std::optional<double> timeLimitSeconds = std::nullopt,
              const std::optional<std::string>& programFile = std::nullopt);
