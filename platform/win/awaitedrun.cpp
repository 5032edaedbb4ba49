#include "platform/win/awaitedrun.h"
#include "platform/awaitedrun.h"
#include "platform/win/winpaths.h"

#include <windows.h>

#include <cstdint>

namespace host {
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

HANDLE startProgram(const std::wstring &program, const std::vector<std::wstring> &arguments)
{
    // CreateProcessW takes an application name of less than MAX_PATH characters (Wine's
    // overruns a buffer on a longer one).
    if (program.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    std::wstring commandLine = quoteArgument(program);
    for (const std::wstring &argument : arguments)
        commandLine += L' ' + quoteArgument(argument);
    // The standard channels on the null device: nothing the program writes is kept, and nothing
    // it reads waits. Only these handles are made inheritable, so only they are passed on.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    const HANDLE nullDevice = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          &inheritable, OPEN_EXISTING, 0, nullptr);
    if (nullDevice == INVALID_HANDLE_VALUE)
        return nullptr;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nullDevice;
    PROCESS_INFORMATION started = {};
    // The program by its full path as the application name: nothing is searched for, and the
    // command line, which CreateProcessW may write to, only carries the arguments to it.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    const bool ran = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                    &startup, &started);
    const DWORD error = GetLastError();
    CloseHandle(nullDevice);
    if (!ran) {
        SetLastError(error);
        return nullptr;
    }
    CloseHandle(started.hThread);
    return started.hProcess;
}

namespace {

// Waits at most limitMs for the process's end, ends one still running then, and closes its handle.
ProgramRun awaitEnd(HANDLE process, unsigned long limitMs)
{
    ProgramRun run;
    DWORD exitCode = 0;
    if (WaitForSingleObject(process, limitMs) != WAIT_OBJECT_0) {
        TerminateProcess(process, 1);
        run.end = WaitForSingleObject(process, EndingLimitMs) == WAIT_OBJECT_0 ? ProgramEnd::EndedAtLimit
                                                                               : ProgramEnd::StillRunning;
    } else if (GetExitCodeProcess(process, &exitCode)) {
        run.exitCode = int(exitCode);
    }
    CloseHandle(process);
    return run;
}

bool isSingleName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

} // namespace

bool awaitProgram(HANDLE process, unsigned long limitMs)
{
    return process && awaitEnd(process, limitMs).end == ProgramEnd::Ended;
}

Result<ProgramRun> runProgramAwaited(const Folder &folder, const std::string &name, unsigned long /*startLimitMs*/,
                                     unsigned long endLimitMs)
{
    // CreateProcessW returns once the process is made: its start takes no wait of its own.
    const std::string &at = folder.path();
    const auto path = isSingleName(name) && folder.isOpen()
                          ? widePath(at + (!at.empty() && (at.back() == '\\' || at.back() == '/') ? "" : "\\") + name)
                          : std::nullopt;
    if (!path)
        return Failure{"\"" + name + "\" is no name of a folder entry"};
    // Held from this check until the process runs, sharing read alone: no one can write, rename
    // or delete the file meanwhile, while CreateProcessW's own open (to read and execute, sharing
    // read and delete) is allowed. The held folder cannot be renamed or replaced either.
    const HANDLE held = CreateFileW(path->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return Failure{lastErrorText()};
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(held, &information)
        || (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(held);
        return Failure{"it is not a file"};
    }
    const HANDLE process = startProgram(*path, {});
    const std::string startError = process ? std::string() : lastErrorText();
    CloseHandle(held);
    if (!process)
        return Failure{startError};
    return awaitEnd(process, endLimitMs);
}

} // namespace host
