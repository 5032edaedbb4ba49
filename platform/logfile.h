#pragma once

// The file a run's log is written into. It is either made new in a folder others may write too
// (the temporary folder): never through a link or an entry that is already there, which another
// user may have planted; or the file a caller names, appended to. Each append goes to the end of
// the file in one write, so that two runs logging into one file do not mix their lines.

#include "platform/folder.h"
#include "platform/result.h"

#include <cstdint>
#include <string>
#include <utility>

namespace platform {

class LogFile
{
public:
    // Makes a new file in the opened folder named stem + "-" + n + extension, for the first n
    // from 1 that names no entry yet (1000 at most): within the folder's descriptor on Linux,
    // while its handle holds it in place on Windows.
    static Result<LogFile> createNew(const Folder &folder, const std::string &stem, const std::string &extension);
    // Opens the file at path (UTF-8) for appending, making it when it is not there. A link, a
    // file with more than one name, another user's file (where the system tells the owner), or
    // anything but a file (a folder, a named pipe, a device), is refused, without waiting.
    static Result<LogFile> openForAppend(const std::string &path);

    LogFile(LogFile &&other) noexcept
        : native(std::exchange(other.native, -1)), filePath(std::move(other.filePath)), empty(other.empty)
    {
    }
    // The file this held goes with the other.
    LogFile &operator=(LogFile &&other) noexcept
    {
        std::swap(native, other.native);
        std::swap(filePath, other.filePath);
        std::swap(empty, other.empty);
        return *this;
    }
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;
    ~LogFile();

    const std::string &path() const { return filePath; }
    // True when the file held nothing when it was opened.
    bool wasEmpty() const { return empty; }
    // Writes bytes at the end of the file.
    Result<> append(const std::string &bytes) const;

private:
    LogFile(std::intptr_t native, std::string path, bool wasEmpty)
        : native(native), filePath(std::move(path)), empty(wasEmpty)
    {
    }

    // Descriptor on Linux, handle on Windows; -1 once moved from (INVALID_HANDLE_VALUE there).
    std::intptr_t native = -1;
    std::string filePath;
    bool empty = true;
};

} // namespace platform
