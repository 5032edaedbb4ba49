#pragma once

#include <functional>

// Picks the run mode from "INSTALL.CFG", the command line and the settings store, and drives
// one tool dialog through it. Needs the application object; argc/argv are what is left after
// Qt took its own options. `goesOnWithoutWindow` is called when the mode goes to its work
// without showing the tool dialog first (a batch, a silent automatic installation). Always
// returns 0.
int runTool(int argc, char **argv, const std::function<void()> &goesOnWithoutWindow = [] {});
