#include "platform/sim/simhives.h"
#include "platform/sim/hivedocument.h"
#include "platform/sim/hivelock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {
namespace {

bool makeDirectories(const std::string &path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

const char *chosenHostRoot()
{
    const char *root = std::getenv("KVX_HOST_ROOT");
    return root && *root ? root : nullptr;
}

// How long an update waits for the hive's lock: another update holds it for well under 20 s,
// even for a hive of a million keys, and this is a few seconds beyond.
constexpr int LockWaitMilliseconds = 25000;
// The new hive file is written beside the old one under a name of this tool's own, then
// mkstemp's pattern: the clean-up after a killed update must take no file of the user's, such
// as a "HKEY_LOCAL_MACHINE.reg.backup" kept beside the hive.
const std::string TemporaryMark = ".kvxtool-new.";
const std::string TemporaryPattern = "XXXXXX";

std::string registryFolder() { return hostRoot() + "/registry"; }

std::string hiveFile(const std::string &rootName) { return registryFolder() + "/" + rootName + ".reg"; }

bool writeAll(int fd, const std::string &text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The new file takes the permissions of the one it replaces (the file itself, also when the
// hive is reached through a link), so that a private hive stays private.
bool replaceFile(const std::string &path, const std::string &text)
{
    struct stat old;
    const mode_t mode = stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : 0644;
    std::string temporary = path + TemporaryMark + TemporaryPattern;
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, text) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

// Removes the new hive files that a killed update left beside the hive. Called under the lock,
// when no update of this hive is under way: every such file is left over.
void removeLeftOverCopies(const std::string &hivePath)
{
    const std::string folder = hivePath.substr(0, hivePath.rfind('/'));
    const std::string prefix = hivePath.substr(folder.size() + 1) + TemporaryMark;
    const std::size_t length = prefix.size() + TemporaryPattern.size();
    DIR *listing = opendir(folder.c_str());
    if (!listing)
        return;
    while (const dirent *entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() == length && name.compare(0, prefix.size(), prefix) == 0)
            unlinkat(dirfd(listing), name.c_str(), 0);
    }
    closedir(listing);
}

} // namespace

std::optional<std::string> readWholeFile(const std::string &path)
{
    // Opening a pipe without a writer would wait for one: do not wait, and read regular files only.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status;
    std::optional<std::string> text;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        text.emplace();
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                text.reset();
            if (n <= 0)
                break;
            text->append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    return text;
}

std::string hostRoot()
{
    if (const char *root = chosenHostRoot())
        return root;
    std::string base;
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data)
        base = data;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        base = "/tmp";
    const std::string root = base + "/kvxtool/host";
    makeDirectories(root);
    return root;
}

std::optional<std::string> hostRootProblem()
{
    const std::string root = hostRoot();
    struct stat status;
    const bool exists = stat(root.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode))
        return std::nullopt;
    const std::string reason = exists ? std::string("it is not a folder") : std::strerror(errno);
    if (chosenHostRoot())
        return "the simulated host KVX_HOST_ROOT=\"" + root + "\" cannot be used: " + reason
               + ". Nothing was done; make the folder first for a new, empty PC.";
    return "the simulated host \"" + root + "\" cannot be created: " + reason + ".";
}

std::optional<regedit4::Hive> loadHive(const std::string &rootName)
{
    regedit4::Hive hive(rootName);
    const std::string path = hiveFile(rootName);
    if (access(path.c_str(), F_OK) != 0)
        return hive; // a missing file is an empty hive
    const auto text = readWholeFile(path);
    if (!text)
        return std::nullopt;
    if (const auto operations = regedit4::parse(*text))
        hive.apply(*operations);
    return hive;
}

bool updateHive(const std::string &rootName, const std::vector<regedit4::Operation> &operations,
                std::string *lockFailure)
{
    // Only the registry folder is made here: a host root that is not there stays so.
    const std::string path = hiveFile(rootName);
    if (mkdir(registryFolder().c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    const std::string lockPath = path + ".lock";
    const HiveLock lock(lockPath, LockWaitMilliseconds);
    if (!lock.isHeld()) {
        const std::string failure = "the registry hive " + path + " was left alone: its lock " + lockPath
                                    + " could not be taken (" + lock.failure() + ")";
        std::fprintf(stderr, "kvxtool: %s\n", failure.c_str());
        // A folder that takes no lock file takes no new hive either: a registry this program
        // may not write, which the read-back tells, as it tells regedit's.
        if (lockFailure && !lock.isDenied())
            *lockFailure = failure;
        return false;
    }
    removeLeftOverCopies(path);
    std::optional<regedit4::HiveDocument> document;
    if (access(path.c_str(), F_OK) != 0)
        document.emplace(rootName);
    else if (const auto text = readWholeFile(path))
        document = regedit4::HiveDocument::fromText(rootName, *text);
    if (!document)
        return false;
    const std::string before = document->text();
    document->apply(operations);
    const std::string after = document->text();
    return after == before || replaceFile(path, after);
}

} // namespace sim
