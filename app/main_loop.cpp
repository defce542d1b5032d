#include "app/main_loop.h"

void runControlPass(MainLoopState&, GuiState&, kestrin&) {}
