// The one way this backend opens a file from outside for reading: a regular file only, told
// apart on what was opened.

#include "platform/host.h"
#include "platform/win/winpaths.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace platform {

Result<int> openRegularFile(const std::string &path)
{
    const auto wide = widePath(path);
    if (!wide || wide->empty())
        return Failure{"its name cannot be given to Windows"};
    // Backup semantics let a folder open too, so that it is told apart on what was opened. An
    // open never waits on Windows: a pipe's name leads to no file below a folder.
    const HANDLE file = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Failure failure = lastFailure();
        const bool missing = failure.kind == Failure::Kind::NotThere;
        if (missing)
            failure.reason = "it is not there any more";
        // What the entry itself is, as the failure is told: nothing this user can see, or a
        // link that leads to nothing.
        const DWORD attributes = GetFileAttributesW(wide->c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            failure.kind = Failure::Kind::NotThere;
        else if (missing && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            failure.kind = Failure::Kind::Link;
        return failure;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information)
        || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(file);
        return Failure{"it is not a file", Failure::Kind::WrongType};
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(file);
        return Failure{"no file descriptor is left"};
    }
    return descriptor;
}

} // namespace platform
