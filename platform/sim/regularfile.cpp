// The one way this backend opens a file from outside for reading: a regular file only, and
// without ever waiting on what has been put in its place.

#include "platform/host.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

Result<int> openRegularFile(const std::string &path)
{
    // O_NONBLOCK: the open of a FIFO waits for a writer without it. O_NOCTTY: a terminal put
    // there does not become this process's own.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return Failure{errno == ENOENT ? "it is not there any more" : std::strerror(errno)};
    struct stat status;
    const bool told = fstat(file, &status) == 0;
    if (!told || !S_ISREG(status.st_mode)) {
        const Failure failure{told ? "it is not a file" : std::strerror(errno)};
        close(file);
        return failure;
    }
    // A regular file's reads never wait anyway; the flag goes, so that none reports EAGAIN.
    fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
    return file;
}

} // namespace platform
