#pragma once

// Starting a program and waiting for its end, within a limit.

#include <string>
#include <vector>

namespace host {

// Starts `program` with `arguments`, each handed over whole however it is spelt, and waits at
// most `limitMs` milliseconds for its end; a program still running then is ended. True when it
// started and ended within the limit.
bool runAwaited(const std::wstring &program, const std::vector<std::wstring> &arguments, unsigned long limitMs);

} // namespace host
