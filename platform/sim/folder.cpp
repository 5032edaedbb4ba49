// A checked folder on Linux: a descriptor, and every entry reached relative to it with
// O_NOFOLLOW, so that neither the folder nor an entry is looked up again by path.

#include "platform/folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

bool isSingleName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Why an operation on name was refused.
std::string notAName(const std::string &name) { return "\"" + name + "\" is no name of a folder entry"; }

// The path of the entry name of the folder at path.
std::string entryOf(const std::string &path, const std::string &name)
{
    return !path.empty() && path.back() == '/' ? path + name : path + "/" + name;
}

} // namespace

Folder::Folder(const std::string &path) : folderPath(path) { open(nullptr, path); }

Folder::Folder(const Folder &parent, const std::string &name) : folderPath(entryOf(parent.path(), name))
{
    if (isSingleName(name))
        open(&parent, name);
    else
        error = notAName(name);
}

void Folder::open(const Folder *parent, const std::string &name)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    native = parent ? openat(int(parent->native), name.c_str(), flags) : ::open(name.c_str(), flags);
    if (native < 0)
        error = errno == ELOOP ? "it is a link, not a folder" : std::strerror(errno);
}

Folder::~Folder()
{
    if (native >= 0)
        close(int(native));
}

bool Folder::isOpen() const { return native >= 0; }

bool Folder::isStillAtPath() const
{
    struct stat opened, there;
    return isOpen() && fstat(int(native), &opened) == 0 && lstat(folderPath.c_str(), &there) == 0
           && opened.st_dev == there.st_dev && opened.st_ino == there.st_ino;
}

// Runs an operation on a checked name and keeps the reason of its failure.
template <typename Operation>
static bool onName(const std::string &name, std::string &error, Operation operation)
{
    if (!isSingleName(name)) {
        error = notAName(name);
        return false;
    }
    if (operation())
        return true;
    error = std::strerror(errno);
    return false;
}

bool Folder::makeFolder(const std::string &name) const
{
    return onName(name, error, [&] { return mkdirat(int(native), name.c_str(), 0777) == 0; });
}

int Folder::createFile(const std::string &name) const
{
    int file = -1;
    if (!isOpen())
        return file; // the reason the folder did not open stays the one told
    onName(name, error, [&] {
        file = openat(int(native), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        return file >= 0;
    });
    return file;
}

bool Folder::removeFile(const std::string &name) const
{
    return onName(name, error, [&] { return unlinkat(int(native), name.c_str(), 0) == 0; });
}

bool Folder::removeLink(const std::string &name) const
{
    return onName(name, error, [&] {
        struct stat entry;
        if (fstatat(int(native), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        return !S_ISLNK(entry.st_mode) || unlinkat(int(native), name.c_str(), 0) == 0;
    });
}

bool Folder::removeFolder(const std::string &name) const
{
    // Only a folder entry itself goes: a link in its place fails, and what it points to is
    // never reached.
    return onName(name, error, [&] { return unlinkat(int(native), name.c_str(), AT_REMOVEDIR) == 0; });
}

bool Folder::rename(const std::string &from, const std::string &to) const
{
    if (!isSingleName(to)) {
        error = notAName(to);
        return false;
    }
    return onName(from, error, [&] { return renameat(int(native), from.c_str(), int(native), to.c_str()) == 0; });
}

bool Folder::holdsSameFile(const std::string &name, const std::string &otherPath) const
{
    struct stat entry, other;
    return isSingleName(name) && fstatat(int(native), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0
           && stat(otherPath.c_str(), &other) == 0 && entry.st_dev == other.st_dev && entry.st_ino == other.st_ino;
}

} // namespace host
