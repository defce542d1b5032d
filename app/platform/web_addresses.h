#pragma once
// What the page's address asks the window for, and the page's rules for addresses:
//   - ?NAME=VALUE parameters (?script=, ?example=, ?assignment=, ?console=);
//   - a script or an assignment named by an address is read only from the page's own host;
//   - ?example=NAME loads File > Examples' NAME.asm as that menu does;
//   - ?assignment=NAME opens docs/assignments/NAME (preloaded as /examples/NAME.toml, without its
//     solution), ?assignment=URL an assignment file from the same host, as File > Open Assignment;
//   - a shared program (a #p= link, which index.html decompresses) goes into the editor as the
//     desktop's command line puts one (app/gui_share.cpp);
//   - the outcome of the assignment's last Check, as its panel shows it, is in
//     window.kestrinAssignment, and "CHECK PASSED|FAILED n of m cases" reaches the browser's
//     console whenever it changes.

#include <optional>
#include <ostream>
#include <string>

class Gui;

// The examples and docs scripts are preloaded here (make web).
inline constexpr const char* EXAMPLES_FOLDER = "/examples";

// Takes a string that the page's JavaScript allocated (null: none) and frees it.
std::optional<std::string> takeText(char* text);

// The page address's parameter NAME, if it has one.
std::optional<std::string> pageParameter(const char* name);

// Whether address (absolute, or relative to the page) is on the page's own host.
bool onPageHost(const std::string& address);

// A sentence for the student, shown on the page over the window (index.html).
void showOnPage(const std::string& sentence);

// The window that the page's address and its shared programs are for, from its first frame on.
void addressTheWindow(Gui& gui);

// ?example=NAME, after the first frame has read the kept settings (the example's come after).
void openExample(const std::string& name);

// ?assignment=NAME or ?assignment=URL; a refused address is said on console.
void openAssignment(const std::string& name, std::ostream& console);

// Tells the page when the Check outcome on show has changed since the last call: once a frame.
void reportAssignmentCheck();
