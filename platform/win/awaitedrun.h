#pragma once

// Starting a program and waiting for its end, within a limit.

#include <windows.h>

#include <string>
#include <vector>

namespace host {

// Starts `program` (a full path) with `arguments`, each handed over whole however it is spelt,
// its standard channels on the null device: the process's handle, or null when it did not start
// (GetLastError says why).
HANDLE startProgram(const std::wstring &program, const std::vector<std::wstring> &arguments);

// Waits at most `limitMs` milliseconds for the end of a process that startProgram started (null:
// none was) and closes its handle; a process still running then is ended. True when it ended
// within the limit.
bool awaitProgram(HANDLE process, unsigned long limitMs);

} // namespace host
