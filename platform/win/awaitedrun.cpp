#include "platform/win/awaitedrun.h"
#include "platform/awaitedrun.h"
#include "platform/win/winpaths.h"

#include <windows.h>

#include <cstdint>

namespace platform {
namespace {

// Quotes one argument so that the C runtime of the started program reads it back whole.
std::wstring quoteArgument(const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L'"';
}

} // namespace

Result<StartedProgram> startProgram(const std::wstring &program, const std::vector<std::wstring> &arguments,
                                    const std::wstring &directory)
{
    // CreateProcessW takes an application name of less than MAX_PATH characters (Wine's
    // overruns a buffer on a longer one).
    if (program.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return lastFailure();
    }
    std::wstring commandLine = quoteArgument(program);
    for (const std::wstring &argument : arguments)
        commandLine += L' ' + quoteArgument(argument);
    // The standard channels on the null device: nothing the program writes is kept, and nothing
    // it reads waits. Only these handles are made inheritable, so only they are passed on: this
    // tool's own standard handles, which it may have been given inheritable (a batch file's
    // redirection), are made not inheritable first, as nothing of this tool's starts a program
    // that should get them.
    for (const DWORD channel : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE own = GetStdHandle(channel);
        if (own && own != INVALID_HANDLE_VALUE)
            SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
    }
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    const HANDLE nullDevice = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          &inheritable, OPEN_EXISTING, 0, nullptr);
    if (nullDevice == INVALID_HANDLE_VALUE)
        return lastFailure();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nullDevice;
    // Made suspended, so that it starts nothing before it is in its job; out of a job this tool
    // may run in, where that job lets it out (Windows before 8 puts a process in one job only).
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    PROCESS_INFORMATION started = {};
    // The program by its full path as the application name: nothing is searched for, and the
    // command line, which CreateProcessW may write to, only carries the arguments to it.
    const auto create = [&](DWORD flags) {
        std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
        line.push_back(L'\0');
        return CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | flags, nullptr,
                              directory.c_str(), &startup, &started);
    };
    // A job that lets nothing out refuses the breakaway: then it starts within that job.
    bool ran = create(job ? CREATE_BREAKAWAY_FROM_JOB : 0);
    if (!ran && job && GetLastError() == ERROR_ACCESS_DENIED)
        ran = create(0);
    DWORD error = GetLastError();
    CloseHandle(nullDevice);
    if (ran && job && !AssignProcessToJobObject(job, started.hProcess)) {
        // Not held: only the program itself is awaited and ended, which the run tells.
        CloseHandle(job);
        job = nullptr;
    }
    if (ran && ResumeThread(started.hThread) == DWORD(-1)) {
        error = GetLastError();
        TerminateProcess(started.hProcess, 1);
        WaitForSingleObject(started.hProcess, EndingLimitMs);
        CloseHandle(started.hProcess);
        CloseHandle(started.hThread);
        ran = false;
    }
    if (!ran) {
        if (job)
            CloseHandle(job);
        SetLastError(error);
        return lastFailure();
    }
    CloseHandle(started.hThread);
    return StartedProgram{started.hProcess, job};
}

namespace {

// Whether a process of the job still runs; false when the job cannot tell (the program itself
// is awaited all the same).
bool jobRuns(HANDLE job)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
    return QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting, nullptr)
           && accounting.ActiveProcesses > 0;
}

// Waits at most limitMs for the program, and every process of its job, to end: true when all did.
bool awaitEnd(const StartedProgram &started, unsigned long limitMs)
{
    const DWORD start = GetTickCount();
    if (WaitForSingleObject(started.process, limitMs) != WAIT_OBJECT_0)
        return false;
    while (started.job && jobRuns(started.job)) {
        if (GetTickCount() - start >= limitMs)
            return false;
        Sleep(10);
    }
    return true;
}

} // namespace

ProgramRun awaitProgram(const StartedProgram &started, unsigned long limitMs)
{
    ProgramRun run;
    run.descendantsHeld = started.job != nullptr;
    DWORD exitCode = 0;
    if (!awaitEnd(started, limitMs)) {
        if (started.job)
            TerminateJobObject(started.job, 1);
        else
            TerminateProcess(started.process, 1);
        run.end = awaitEnd(started, EndingLimitMs) ? ProgramEnd::EndedAtLimit : ProgramEnd::StillRunning;
    } else if (GetExitCodeProcess(started.process, &exitCode)) {
        run.exitCode = int(exitCode);
    }
    CloseHandle(started.process);
    if (started.job)
        CloseHandle(started.job);
    return run;
}

Result<ProgramRun> runProgramAwaited(const Folder &folder, const std::string &name, unsigned long /*startLimitMs*/,
                                     unsigned long endLimitMs)
{
    // CreateProcessW returns once the process is made: its start takes no wait of its own.
    const std::string &at = folder.path();
    const auto path = entryWidePath(at, name);
    if (!path)
        return notAName(name);
    const auto directory = widePath(at);
    if (!directory)
        return Failure{"the folder " + at + " cannot be named to Windows"};
    // Held from this check until the process runs, sharing read alone: no one can write, rename
    // or delete the file meanwhile, while CreateProcessW's own open (to read and execute, sharing
    // read and delete) is allowed. The held folder cannot be renamed or replaced either.
    const HANDLE held = CreateFileW(path->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return lastFailure();
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(held, &information)
        || (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(held);
        return Failure{"it is not a file"};
    }
    const Result<StartedProgram> started = startProgram(*path, {}, *directory);
    CloseHandle(held);
    if (!started)
        return started.failure();
    return awaitProgram(*started, endLimitMs);
}

} // namespace platform
