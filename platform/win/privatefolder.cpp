// The private folder on Windows: made with an access list of its own, protected from what the
// temporary folder would pass on, and held open without delete sharing from then on.

#include "platform/privatefolder.h"
#include "platform/win/privateaccess.h"
#include "platform/win/winpaths.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform::privatefolder {

Result<std::string> temporaryPath()
{
    // The folder TMP or TEMP names, as Windows gives it, however long: nothing is put in its
    // place (Qt 5 takes C:\tmp, which any user may create, when the path is longer than MAX_PATH).
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    DWORD length = GetTempPathW(DWORD(buffer.size()), buffer.data());
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetTempPathW(DWORD(buffer.size()), buffer.data());
    }
    if (length == 0 || length >= buffer.size())
        return Failure{"the temporary folder cannot be found (" + lastErrorText() + ")"};
    // Named without the separator GetTempPathW ends it with, as the user reads it; a drive's
    // root keeps its own.
    while (length > 3 && buffer[length - 1] == L'\\')
        --length;
    const std::wstring wide(buffer.data(), length);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string path(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &path[0], size, nullptr, nullptr);
    return path;
}

// On Windows the private folder's own access list keeps others out, wherever it lies.
Result<> isSafeTemporaryFolder(const Folder &)
{
    return {};
}

Result<bool> makeFolder(const Folder &temporary, const std::string &name)
{
    const auto path = entryWidePath(temporary.path(), name);
    PrivateAccess access;
    if (!path || !access.securityAttributes())
        return Failure{"the private folder's access list cannot be made (" + lastErrorText() + ")"};
    if (CreateDirectoryW(path->c_str(), access.securityAttributes()))
        return true;
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return false;
    return lastFailure();
}

// The folder was made new (CreateDirectoryW fails on any entry there), with an access list that
// lets no one else rename or replace it, and Folder opened it as a folder, not a reparse point,
// held without delete sharing: it is the one made.
Result<> isPrivate(const Folder &)
{
    return {};
}

// A file takes the folder's access list, which lets this user run it.
Result<> makeProgram(int)
{
    return {};
}

std::string newFolderName()
{
    static unsigned counter = 0;
    LARGE_INTEGER ticks = {};
    QueryPerformanceCounter(&ticks);
    return "kvxtool-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(ticks.QuadPart) + "-"
           + std::to_string(++counter);
}

} // namespace platform::privatefolder
