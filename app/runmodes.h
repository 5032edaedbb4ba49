#pragma once

// Picks the run mode from "-check", "INSTALL.CFG", the command line and the settings store, and
// drives one tool dialog through it. Needs the application object; argc/argv are what is left
// after Qt took its own options. Every run is logged (core/runlog.h).
//
// A run exits 0, whatever came of it, unless it is asked to tell its outcome: "-quiet" (on the
// command line or as a line of INSTALL.CFG) runs without a window or a box, each message going
// to the log and standard error, and exits with one of RunExit's codes; "-check" only tests
// the preconditions and exits with Committed (they allow the installation) or Refused.
int runTool(int argc, char **argv);

// The exit codes of a run with "-quiet" (and, Committed and Refused, of "-check"). Where more
// than one of Refused, NoDevice and StepFailed applies, the first of them does.
namespace RunExit {
enum Code : int {
    Committed = 0,   // the configuration was committed and every step of the commit succeeded
    Refused = 1,     // the precondition checks refused; the batch modes committed all the same
    NoDevice = 2,    // nothing committed: no device on a host computer
    StepFailed = 3,  // committed, but a step did not succeed
    NotAnOption = 4, // nothing done: an argument or INSTALL.CFG line the run does not take, or
                     // an INSTALL.CFG that cannot be read
    NeedsDialog = 5, // nothing done: the run would need the dialog
};
}
