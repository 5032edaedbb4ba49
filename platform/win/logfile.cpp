// A log file on Windows: made with CREATE_NEW, which fails on every entry of its name, a link
// among them; a named file is opened as itself (FILE_FLAG_OPEN_REPARSE_POINT) and refused when it
// is a link or no file on a disk.

#include "platform/logfile.h"
#include "platform/wholewrite.h"
#include "platform/win/winpaths.h"

#include <optional>

namespace platform {
namespace {

HANDLE handleOf(std::intptr_t native)
{
    return reinterpret_cast<HANDLE>(native);
}

HANDLE openLog(const std::wstring &path, DWORD disposition)
{
    return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

} // namespace

LogFile::~LogFile()
{
    if (handleOf(native) != INVALID_HANDLE_VALUE)
        CloseHandle(handleOf(native));
}

Result<LogFile> LogFile::createNew(const Folder &opened, const std::string &stem, const std::string &extension)
{
    const std::string &folder = opened.path();
    const char separator = !folder.empty() && (folder.back() == '\\' || folder.back() == '/') ? '\0' : '\\';
    for (int number = 1; number <= 1000; ++number) {
        std::string path = folder;
        if (separator)
            path += separator;
        path += stem + "-" + std::to_string(number) + extension;
        const auto wide = widePath(path);
        if (!wide)
            return Failure{path + ": the name cannot be written"};
        const HANDLE file = openLog(*wide, CREATE_NEW);
        if (file != INVALID_HANDLE_VALUE)
            return LogFile(reinterpret_cast<std::intptr_t>(file), path, true);
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return Failure{path + ": " + lastErrorText()};
    }
    return Failure{folder + ": every name from " + stem + "-1" + extension + " to " + stem + "-1000" + extension
                   + " is taken"};
}

Result<LogFile> LogFile::openForAppend(const std::string &path)
{
    const auto wide = widePath(path);
    if (!wide || wide->empty())
        return Failure{path + ": the name cannot be written"};
    const HANDLE file = openLog(*wide, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE)
        return Failure{path + ": " + lastErrorText()};
    BY_HANDLE_FILE_INFORMATION information;
    const Result<> ownLog = [&]() -> Result<> {
        if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information)
            || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return Failure{"it is not a file", Failure::Kind::WrongType};
        // The entry as the path names it counts too: Wine opens the target of a Unix link.
        if ((information.dwFileAttributes | GetFileAttributesW(wide->c_str())) & FILE_ATTRIBUTE_REPARSE_POINT)
            return Failure{"it is a link, not a file", Failure::Kind::Link};
        // A second name of another file: appending would write into a file that is not the log's.
        if (information.nNumberOfLinks > 1)
            return Failure{"it has more than one name (a hard link), so it may be another file"};
        return {};
    }();
    if (!ownLog) {
        CloseHandle(file);
        return Failure{path + ": " + ownLog.failure().reason, ownLog.failure().kind};
    }
    const bool wasEmpty = information.nFileSizeHigh == 0 && information.nFileSizeLow == 0;
    return LogFile(reinterpret_cast<std::intptr_t>(file), path, wasEmpty);
}

Result<> LogFile::append(const std::string &bytes) const
{
    std::optional<std::string> error; // the system's words for why a write took nothing
    const std::size_t written = writeWhole(bytes.data(), bytes.size(), [&](const char *data, std::size_t size) {
        DWORD taken = 0;
        if (!WriteFile(handleOf(native), data, DWORD(size), &taken, nullptr)) {
            error = lastErrorText();
            return std::int64_t(-1);
        }
        return std::int64_t(taken);
    });
    if (written == bytes.size())
        return {};
    return Failure{error.value_or("the medium takes no more")};
}

} // namespace platform
