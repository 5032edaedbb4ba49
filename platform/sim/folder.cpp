// A checked folder on Linux: a descriptor, and every entry reached relative to it with
// O_NOFOLLOW, so that neither the folder nor an entry is looked up again by path.

#include "platform/folder.h"
#include "platform/sim/filesystems.h"
#include "platform/sim/systemfailure.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace sim {

std::string windowsFileSystemName(unsigned long statfsMagic)
{
    switch (statfsMagic) {
    case 0x4d44: // MSDOS_SUPER_MAGIC: the msdos and vfat drivers
        return "FAT";
    case 0x2011bab0: // EXFAT_SUPER_MAGIC
        return "exFAT";
    case 0x5346544e: // NTFS_SB_MAGIC: the old ntfs driver
    case 0x7366746e: // the ntfs3 driver
        return "NTFS";
    default:
        return std::string();
    }
}

std::string reportedFileSystem(unsigned long statfsMagic)
{
    const char *simulated = std::getenv("KVX_SIM_FILE_SYSTEM");
    return simulated && *simulated ? std::string(simulated) : windowsFileSystemName(statfsMagic);
}

} // namespace sim

namespace platform {
namespace {

// The path of the folder itself: a separator after it would have the open follow a link there
// ("stick/" is the folder a link "stick" points to).
std::string ownPath(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

bool isSingleName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string Folder::subfolderPath(const std::string &name) const
{
    return !folderPath.empty() && folderPath.back() == '/' ? folderPath + name : folderPath + "/" + name;
}

Result<> Folder::openIn(const Folder *parent)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int parentDescriptor = parent ? int(parent->native) : AT_FDCWD;
    const std::string name = parent ? folderName : ownPath(folderPath);
    native = openat(parentDescriptor, name.c_str(), flags);
    if (native >= 0)
        return {};
    // O_DIRECTORY answers a link with "Not a directory", as it answers a file.
    const int why = errno;
    struct stat entry;
    if ((why == ENOTDIR || why == ELOOP) && fstatat(parentDescriptor, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0)
        return S_ISLNK(entry.st_mode) ? Failure{"it is a link, not a folder", Failure::Kind::Link}
                                      : Failure{"it is not a folder", Failure::Kind::WrongType};
    return sim::systemFailure(why);
}

Folder::~Folder()
{
    if (native >= 0)
        close(int(native));
}

bool Folder::isStillAtPath() const
{
    struct stat opened, there;
    return fstat(int(native), &opened) == 0 && lstat(ownPath(folderPath).c_str(), &there) == 0
           && opened.st_dev == there.st_dev && opened.st_ino == there.st_ino;
}

// Runs an operation on a checked name; its failure is the system's.
template <typename Operation>
static Result<> onName(const std::string &name, Operation operation)
{
    if (!isSingleName(name))
        return notAName(name);
    if (operation())
        return {};
    return sim::systemFailure(errno);
}

Result<> Folder::makeFolder(const std::string &name) const
{
    return onName(name, [&] { return mkdirat(int(native), name.c_str(), 0777) == 0; });
}

Result<int> Folder::createFile(const std::string &name, bool privateFile) const
{
    int file = -1;
    const Result<> created = onName(name, [&] {
        // A file opened where it is would be written through every other name it has: a hard
        // link in the folder leads to a file elsewhere. A folder of that name stays and fails.
        if (unlinkat(int(native), name.c_str(), 0) != 0 && errno != ENOENT)
            return false;
        file = openat(int(native), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      privateFile ? 0600 : 0666);
        return file >= 0;
    });
    if (!created)
        return created.failure();
    return file;
}

Result<int> Folder::openFileToOverwrite(const std::string &name) const
{
    if (!isSingleName(name))
        return Failure{notAName(name)};
    // What the entry is first: a device is never opened, which alone may set it going. Then the
    // entry opened, checked again below, as one swapped in between is: O_NONBLOCK and O_NOCTTY,
    // so that a FIFO there does not hold the open until a reader comes, nor does a terminal
    // become this process's.
    struct stat entry;
    if (fstatat(int(native), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(entry.st_mode))
        return S_ISLNK(entry.st_mode) ? Failure{"it is a link", Failure::Kind::Link}
                                      : Failure{"it is not a file", Failure::Kind::WrongType};
    const int file = openat(int(native), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return errno == ELOOP ? Failure{"it is a link", Failure::Kind::Link} : sim::systemFailure(errno);
    Failure failure;
    if (fstat(file, &entry) != 0)
        failure = sim::systemFailure(errno);
    else if (!S_ISREG(entry.st_mode))
        failure = Failure{"it is not a file", Failure::Kind::WrongType};
    else if (entry.st_nlink > 1)
        failure = Failure{"it has another name (a hard link)", Failure::Kind::Link};
    else if (fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK) != 0)
        failure = sim::systemFailure(errno);
    else
        return file;
    close(file);
    return failure;
}

Result<std::vector<FolderEntry>> Folder::entries() const
{
    std::vector<FolderEntry> listed;
    // Read through a descriptor of its own, which closedir() closes: the folder's stays.
    const int listing = openat(int(native), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *folder = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!folder) {
        const Failure failure = sim::systemFailure(errno);
        if (listing >= 0)
            close(listing);
        return failure;
    }
    while (const dirent *found = readdir(folder)) {
        FolderEntry entry;
        entry.name = found->d_name;
        if (entry.name == "." || entry.name == "..")
            continue;
        entry.hidden = entry.name.front() == '.';
        struct stat itself, target;
        if (fstatat(int(native), found->d_name, &itself, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.kind = S_ISREG(itself.st_mode)   ? FolderEntry::Kind::File
                         : S_ISDIR(itself.st_mode) ? FolderEntry::Kind::Folder
                         : S_ISLNK(itself.st_mode) ? FolderEntry::Kind::Link
                                                   : FolderEntry::Kind::Other;
            entry.system = entry.kind == FolderEntry::Kind::Other
                           || (entry.kind == FolderEntry::Kind::Link
                               && fstatat(int(native), found->d_name, &target, 0) != 0);
        }
        listed.push_back(std::move(entry));
    }
    closedir(folder);
    return listed;
}

Result<> Folder::removeFile(const std::string &name, ReadOnly) const
{
    return onName(name, [&] { return unlinkat(int(native), name.c_str(), 0) == 0; });
}

Result<> Folder::canRemoveFile(const std::string &name) const
{
    return onName(name, [&] {
        struct stat entry, folder;
        if (fstatat(int(native), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        if (S_ISDIR(entry.st_mode)) {
            errno = EISDIR;
            return false;
        }
        // Removing an entry writes the folder: a read-only medium or a folder without write
        // permission for this user keeps it.
        if (faccessat(int(native), ".", W_OK | X_OK, AT_EACCESS) != 0)
            return false;
        // In a sticky folder (as /tmp) only the entry's or the folder's owner removes it.
        const uid_t user = geteuid();
        if (fstat(int(native), &folder) == 0 && (folder.st_mode & S_ISVTX) && user != 0 && user != entry.st_uid
            && user != folder.st_uid) {
            errno = EPERM;
            return false;
        }
        return true;
    });
}

Result<> Folder::removeLink(const std::string &name) const
{
    return onName(name, [&] {
        struct stat entry;
        if (fstatat(int(native), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        return !S_ISLNK(entry.st_mode) || unlinkat(int(native), name.c_str(), 0) == 0;
    });
}

Result<> Folder::removeFolder(const std::string &name) const
{
    // Only a folder entry itself goes: a link in its place fails, and what it points to is
    // never reached.
    return onName(name, [&] { return unlinkat(int(native), name.c_str(), AT_REMOVEDIR) == 0; });
}

Result<> Folder::rename(const std::string &from, const std::string &to) const
{
    if (!isSingleName(to))
        return notAName(to);
    return onName(from, [&] { return renameat(int(native), from.c_str(), int(native), to.c_str()) == 0; });
}

Result<> Folder::flushEntries() const
{
    if (fsync(int(native)) != 0)
        return sim::systemFailure(errno);
    return {};
}

bool Folder::holdsSameFile(const std::string &name, int fileDescriptor) const
{
    struct stat entry, other;
    return isSingleName(name) && fstatat(int(native), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0
           && fstat(fileDescriptor, &other) == 0 && entry.st_dev == other.st_dev && entry.st_ino == other.st_ino;
}

std::int64_t Folder::roomFreedByRemoving(const std::vector<std::string> &names) const
{
    // Each file by its identity: the names of it that go, and what it takes.
    struct Going
    {
        nlink_t names = 0, going = 0;
        std::int64_t bytes = 0;
    };
    std::map<std::pair<dev_t, ino_t>, Going> files;
    for (const std::string &name : names) {
        struct stat entry;
        if (!isSingleName(name) || fstatat(int(native), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(entry.st_mode))
            continue;
        Going &file = files[{entry.st_dev, entry.st_ino}];
        file.names = entry.st_nlink;
        file.bytes = std::int64_t(entry.st_blocks) * 512; // st_blocks counts 512-byte units, whatever the medium's
        ++file.going;
    }
    std::int64_t freed = 0;
    for (const auto &file : files)
        freed += file.second.going >= file.second.names ? file.second.bytes : 0;
    return freed;
}

std::optional<Volume> Folder::volume() const
{
    struct statvfs room;
    struct statfs kind;
    if (fstatvfs(int(native), &room) != 0 || fstatfs(int(native), &kind) != 0)
        return std::nullopt;
    Volume volume;
    volume.freeBytes = std::int64_t(room.f_bavail) * std::int64_t(room.f_frsize);
    volume.clusterBytes = std::int64_t(room.f_frsize);
    volume.fileSystem = sim::reportedFileSystem(static_cast<unsigned long>(kind.f_type));
    return volume;
}

} // namespace platform
