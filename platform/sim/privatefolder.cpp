// The private folder on Linux: made 0700 within the temporary folder's descriptor, and checked
// through its own.

#include "platform/privatefolder.h"
#include "platform/sim/systemfailure.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::privatefolder {

Result<std::string> temporaryPath()
{
    // As Qt and the C library name it.
    const char *named = std::getenv("TMPDIR");
    return std::string(named && *named ? named : "/tmp");
}

Result<> isSafeTemporaryFolder(const Folder &temporary)
{
    struct stat status;
    if (fstat(int(temporary.nativeHandle()), &status) != 0)
        return sim::systemFailure(errno);
    // Without the sticky bit everyone who may write the folder may rename or remove what others
    // made there, and put what they like in its place.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) && !(status.st_mode & S_ISVTX))
        return Failure{"others may write this temporary folder and it has no sticky bit, so they could put "
                       "their own files in place of this tool's; name another one in TMPDIR, or give this "
                       "one the sticky bit (chmod +t)"};
    // Its owner may rename or remove every entry in it, sticky bit or not, and may change its
    // mode at any time; root may anyway.
    if (status.st_uid != geteuid() && status.st_uid != 0)
        return Failure{"it belongs to another user (uid " + std::to_string(status.st_uid)
                       + "), who could put their own files in place of this tool's; name another one in TMPDIR"};
    return {};
}

Result<bool> makeFolder(const Folder &temporary, const std::string &name)
{
    if (mkdirat(int(temporary.nativeHandle()), name.c_str(), 0700) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return sim::systemFailure(errno);
}

Result<> isPrivate(const Folder &own)
{
    struct stat status;
    if (fstat(int(own.nativeHandle()), &status) != 0)
        return sim::systemFailure(errno);
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid() || (status.st_mode & 077))
        return Failure{"it is not a folder of this user's alone"};
    return {};
}

Result<> makeProgram(int fileDescriptor)
{
    if (fchmod(fileDescriptor, S_IRWXU) != 0)
        return sim::systemFailure(errno);
    return {};
}

std::string newFolderName()
{
    unsigned char random[9] = {};
    if (getrandom(random, sizeof random, 0) != sizeof random) // a name in use is passed over anyway
        for (unsigned char &byte : random)
            byte = static_cast<unsigned char>(std::rand());
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = "kvxtool-";
    for (unsigned char byte : random)
        name += letters[byte % (sizeof letters - 1)];
    return name;
}

} // namespace platform::privatefolder
