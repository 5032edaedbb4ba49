// Replacing a file through its folder, or writing over it in place where the folder takes no
// new file.

#include "platform/safewrite.h"
#include "platform/host.h"
#include "platform/wholewrite.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

// The C runtime's calls on a descriptor, as each system names them.
#ifdef _WIN32
std::int64_t seekTo(int file, std::int64_t offset, int whence)
{
    return _lseeki64(file, offset, whence);
}
// XP's C runtime cuts a file to a length given as a long.
bool cutTo(int file, std::int64_t size)
{
    if (size > LONG_MAX) {
        errno = EFBIG;
        return false;
    }
    return _chsize(file, long(size)) == 0;
}
#else
std::int64_t seekTo(int file, std::int64_t offset, int whence)
{
    return lseek(file, off_t(offset), whence);
}
bool cutTo(int file, std::int64_t size)
{
    return ftruncate(file, off_t(size)) == 0;
}
#endif

Failure systemFailure()
{
    return Failure{std::strerror(errno)};
}

// The new file takes the permissions of the one it replaces, so that a user who may write the
// file keeps that right after an administrator's run. On Windows a new file takes its folder's
// access rights, as a file replaced there always did.
#ifdef _WIN32
Result<> keepPermissions(int, int)
{
    return {};
}
#else
Result<> keepPermissions(int oldFile, int newFile)
{
    struct stat old;
    if (fstat(oldFile, &old) != 0 || fchmod(newFile, old.st_mode & 0777) != 0)
        return systemFailure();
    return {};
}
#endif

// Writes bytes over the open file and cuts it to their size. The room for the new content is
// taken first, with zeros after the old end, and made sure on the medium: when it cannot be had,
// the file is cut back to its old length with every old byte in place.
Result<> overwriteInPlace(int file, const std::string &bytes)
{
    const std::int64_t oldSize = seekTo(file, 0, SEEK_END), newSize = std::int64_t(bytes.size());
    if (oldSize < 0)
        return systemFailure();
    if (newSize > oldSize) {
        const std::string zeros(std::size_t(std::min<std::int64_t>(newSize - oldSize, 65536)), '\0');
        Result<> reserved;
        for (std::int64_t left = newSize - oldSize; reserved && left > 0; left -= std::int64_t(zeros.size()))
            reserved = writeWhole(file, zeros.substr(0, std::size_t(std::min<std::int64_t>(left, zeros.size()))),
                                  MediumTookFewerBytes);
        if (reserved)
            reserved = flushToMedium(file);
        if (!reserved) {
            (void)cutTo(file, oldSize);
            return Failure{"There is no room for the new content (" + reserved.failure().reason
                           + "); the old content was kept."};
        }
    }
    if (seekTo(file, 0, SEEK_SET) != 0)
        return systemFailure();
    if (const Result<> written = writeWhole(file, bytes, MediumTookFewerBytes); !written)
        return written;
    if (!cutTo(file, newSize))
        return systemFailure();
    if (!flushToMedium(file))
        return Failure{NotWrittenThrough};
    return {};
}

} // namespace

Result<> replaceOrOverwriteFile(const Folder &folder, const std::string &name, const std::string &bytes)
{
    // The file itself first: one this user may not write stays, and it is what is written over
    // where the folder takes no new file. A link is no file to write over: it goes, as
    // replaceFile takes one away.
    const Result<int> existing = folder.openFileToOverwrite(name);
    if (!existing && existing.failure().kind != Failure::Kind::NotThere
        && existing.failure().kind != Failure::Kind::Link)
        return existing.failure();
    const std::string newName = name + ReplacementSuffix;
    const Result<int> newFile = folder.createFile(newName);
    if (existing && !newFile && newFile.failure().kind == Failure::Kind::Denied) {
        Result<> written = overwriteInPlace(*existing, bytes);
        if (::close(*existing) != 0 && written)
            written = systemFailure();
        return written;
    }
    Result<> ready = existing && newFile ? keepPermissions(*existing, *newFile) : Result<>();
    if (existing)
        (void)::close(*existing);
    if (!newFile)
        return newFile.failure();
    if (ready)
        ready = folder.removeLink(name);
    if (!ready) {
        (void)::close(*newFile);
        (void)folder.removeFile(newName);
        return ready;
    }
    return completeReplacement(folder, *newFile, newName, name, bytes);
}

} // namespace platform
