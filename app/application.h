#pragma once
// The program's spine: SDL start-up, the simulator and the Gui, the main loop, shut-down.

#include <functional>

class Gui;
class kestrin;

// Called after every pass of the main loop; tests use it to post events or inspect state.
using PassObserver = std::function<void(Gui&, kestrin&)>;

// Returns 0 after the window was closed, -1 when SDL, the window or the renderer failed.
int runApplication(const PassObserver& afterPass = {});
