#pragma once

// Starting a program and waiting for its end, within a limit.

#include "platform/awaitedrun.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// A program that startProgram started.
struct StartedProgram
{
    HANDLE process = nullptr;
    // The job object that holds it and whatever it starts; null when none could: this tool then
    // runs in a job of another program's that lets nothing out, and Windows before 8 puts a
    // process in one job only.
    HANDLE job = nullptr;
};

// Starts `program` (a full path) with `arguments`, each handed over whole however it is spelt,
// in `directory` (not this tool's own: in a batch run that is the stick, where a program would
// find DLLs of anyone's), its standard channels on the null device and no other handle of this
// tool passed on, in a job object of its own where it can be put in one, so that what it
// starts is awaited and ended with it. The failure says, in the system's words, why it did not
// start.
Result<StartedProgram> startProgram(const std::wstring &program, const std::vector<std::wstring> &arguments,
                                    const std::wstring &directory);

// Waits at most `limitMs` milliseconds for the end of a program that startProgram started (and of
// everything in its job) and closes its handles; what still runs then is ended.
ProgramRun awaitProgram(const StartedProgram &started, unsigned long limitMs);

} // namespace platform
