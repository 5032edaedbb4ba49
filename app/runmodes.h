#pragma once

// Picks the run mode from "INSTALL.CFG", the command line and the settings store, and drives
// one tool dialog through it. Needs the application object; argc/argv are what is left after
// Qt took its own options. Always returns 0.
int runTool(int argc, char **argv);
