#include "platform/win/awaitedrun.h"

#include <windows.h>

#include <process.h>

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

// How long an ended program may take to go.
constexpr DWORD EndLimitMs = 5000;

} // namespace

HANDLE startProgram(const std::wstring &program, const std::vector<std::wstring> &arguments)
{
    std::vector<std::wstring> quoted{quoteArgument(program)};
    for (const std::wstring &argument : arguments)
        quoted.push_back(quoteArgument(argument));
    std::vector<const wchar_t *> argv;
    for (const std::wstring &argument : quoted)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    // Without waiting, the C runtime hands back the process handle.
    const std::intptr_t started = _wspawnv(_P_NOWAIT, program.c_str(), argv.data());
    return started == -1 ? nullptr : reinterpret_cast<HANDLE>(started);
}

bool awaitProgram(HANDLE process, unsigned long limitMs)
{
    if (!process)
        return false;
    const bool ended = WaitForSingleObject(process, limitMs) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, EndLimitMs);
    }
    CloseHandle(process);
    return ended;
}

} // namespace host
