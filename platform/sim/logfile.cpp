// A log file on Linux: made with O_EXCL and O_NOFOLLOW within the opened folder, so that neither a
// link nor an entry of its name that is already there is ever written through.

#include "platform/logfile.h"
#include "platform/wholewrite.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

LogFile::~LogFile()
{
    if (native >= 0)
        close(int(native));
}

Result<LogFile> LogFile::createNew(const Folder &folder, const std::string &stem, const std::string &extension)
{
    for (int number = 1; number <= 1000; ++number) {
        const std::string name = stem + "-" + std::to_string(number) + extension;
        const std::string path = folder.path() + "/" + name;
        const int file = openat(int(folder.nativeHandle()), name.c_str(),
                                O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file >= 0)
            return LogFile(file, path, true);
        if (errno != EEXIST)
            return Failure{path + ": " + std::strerror(errno)};
    }
    return Failure{folder.path() + ": every name from " + stem + "-1" + extension + " to " + stem + "-1000" + extension
                   + " is taken"};
}

Result<LogFile> LogFile::openForAppend(const std::string &path)
{
    // O_NONBLOCK: a named pipe without a reader fails the open at once instead of holding it.
    const int file = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (file < 0)
        return Failure{path + ": " + (errno == ELOOP ? std::string("it is a link, not a file") : std::strerror(errno))};
    struct stat status;
    const Result<> ownLog = [&]() -> Result<> {
        if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode))
            return Failure{"it is not a file", Failure::Kind::WrongType};
        // A second name of another file, or another user's file, planted where a script's log
        // goes: appending would write into a file that is not the log's.
        if (status.st_nlink > 1)
            return Failure{"it has more than one name (a hard link), so it may be another file"};
        if (status.st_uid != geteuid())
            return Failure{"it belongs to another user"};
        return {};
    }();
    if (!ownLog) {
        close(file);
        return Failure{path + ": " + ownLog.failure().reason, ownLog.failure().kind};
    }
    fcntl(file, F_SETFL, O_APPEND);
    return LogFile(file, path, status.st_size == 0);
}

Result<> LogFile::append(const std::string &bytes) const
{
    return writeWhole(int(native), bytes, "the medium takes no more");
}

} // namespace platform
