#pragma once

// Running a program and awaiting its end within a limit, with its standard channels on the null
// device: what it writes is never kept, and nothing it reads waits for this program.

#include "platform/folder.h"
#include "platform/result.h"

#include <string>

namespace platform {

// How a program that started came to its end.
enum class ProgramEnd {
    Ended,        // by itself, within the limit
    EndedAtLimit, // it was still running at the limit and was ended; it is gone now
    StillRunning, // it was still running at the limit and did not go when it was ended
};

// How a program that started came to its end, and the exit code of one that ended by itself.
struct ProgramRun
{
    ProgramEnd end = ProgramEnd::Ended;
    int exitCode = 0; // Ended only
    // What the program started was awaited and ended with it (its process group on Linux, its
    // job object on Windows). False where it could not be held so (Windows: this tool runs in
    // a job of another program's that lets nothing out): only the program itself was, and what
    // it started may still run.
    bool descendantsHeld = true;
};

// How long a program that is ended at its limit may take to go.
constexpr unsigned long EndingLimitMs = 5000;

// Starts the program name of folder, without arguments, through the folder: on Linux the file
// is opened within the folder's descriptor (never through a link), checked to be a regular file
// of this user's that no one else can write, and that open file is executed; on Windows it is
// held open without write or delete sharing from that check until the process runs. Waits at
// most startLimitMs for it to start, then at most endLimitMs for its end and that of what it
// started; what still runs then is ended. A Failure says why it did not start (the system's
// words).
Result<ProgramRun> runProgramAwaited(const Folder &folder, const std::string &name, unsigned long startLimitMs,
                                     unsigned long endLimitMs);

} // namespace platform
