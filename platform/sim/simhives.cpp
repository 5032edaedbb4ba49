#include "platform/sim/simhives.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "platform/sim/hivedocument.h"
#include "platform/sim/hivelock.h"
#include "platform/sim/systemfailure.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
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

// A name for the new hive file that no earlier update used: TemporaryPattern's length of
// letters and digits after TemporaryMark.
std::string newHiveName(const std::string &hiveName)
{
    static const char characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string name = hiveName + TemporaryMark;
    for (std::size_t i = 0; i < TemporaryPattern.size(); ++i)
        name += characters[random() % (sizeof characters - 1)];
    return name;
}

// Replaces the hive file atomically, through its folder. The new file takes the permissions of
// the one it replaces (the file itself, also when the hive is reached through a link), so that
// a private hive stays private.
Result<> replaceHive(const std::string &path, const std::string &text)
{
    struct stat old;
    const mode_t mode = stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : 0644;
    const std::size_t slash = path.rfind('/');
    // The folder wherever a link leads to it, as the hive's path always went.
    const Result<platform::Folder> folder = platform::Folder::open(path.substr(0, slash) + "/.");
    if (!folder)
        return folder.failure();
    const std::string name = path.substr(slash + 1), newName = newHiveName(name);
    // Private until it has the hive's own mode: nobody can open it meanwhile and read on.
    const Result<int> file = folder->createFile(newName, true);
    if (!file)
        return file.failure();
    if (fchmod(*file, mode) != 0) {
        const Failure failure = systemFailure(errno);
        close(*file);
        (void)folder->removeFile(newName);
        return failure;
    }
    return platform::completeReplacement(*folder, *file, newName, name, text);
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

Result<std::string> readWholeFile(const std::string &path)
{
    const auto opened = platform::openRegularFile(path);
    if (!opened)
        return opened.failure();
    return readWholeFile(*opened);
}

Result<std::string> readWholeFile(int file)
{
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(file, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const Failure failure = systemFailure(errno);
            close(file);
            return failure;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(file);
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

Result<> hostRootUsable()
{
    const std::string root = hostRoot();
    struct stat status;
    const bool exists = stat(root.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode))
        return {};
    const std::string reason = exists ? std::string("it is not a folder") : std::strerror(errno);
    if (chosenHostRoot())
        return Failure{"the simulated host KVX_HOST_ROOT=\"" + root + "\" cannot be used: " + reason
                       + ". Nothing was done; make the folder first for a new, empty PC."};
    return Failure{"the simulated host \"" + root + "\" cannot be created: " + reason + "."};
}

Result<regedit4::Hive> loadHive(const std::string &rootName)
{
    regedit4::Hive hive(rootName);
    const std::string path = hiveFile(rootName);
    if (access(path.c_str(), F_OK) != 0)
        return hive; // a missing file is an empty hive
    const auto text = readWholeFile(path);
    if (!text)
        return text.failure();
    if (const auto operations = regedit4::parse(*text))
        hive.apply(*operations);
    return hive;
}

Result<HiveUpdate> updateHive(const std::string &rootName, const std::vector<regedit4::Operation> &operations)
{
    // Only the registry folder is made here: a host root that is not there stays so.
    const std::string path = hiveFile(rootName);
    if (mkdir(registryFolder().c_str(), 0777) != 0 && errno != EEXIST)
        return HiveUpdate::LeftAlone;
    const std::string lockPath = path + ".lock";
    const Result<HiveLock> lock = HiveLock::take(lockPath, LockWaitMilliseconds);
    if (!lock) {
        const std::string failure = "the registry hive " + path + " was left alone: its lock " + lockPath
                                    + " could not be taken (" + lock.failure().reason + ")";
        std::fprintf(stderr, "kvxtool: %s\n", failure.c_str());
        // A folder that takes no lock file takes no new hive either: a registry this program
        // may not write, which the read-back tells, as it tells regedit's.
        if (lock.failure().kind == Failure::Kind::Denied)
            return HiveUpdate::LeftAlone;
        return Failure{failure};
    }
    removeLeftOverCopies(path);
    std::optional<regedit4::HiveDocument> document;
    if (access(path.c_str(), F_OK) != 0)
        document.emplace(rootName);
    else if (const auto text = readWholeFile(path))
        document = regedit4::HiveDocument::fromText(rootName, *text);
    if (!document)
        return HiveUpdate::LeftAlone;
    const std::string before = document->text();
    document->apply(operations);
    const std::string after = document->text();
    // A hive that cannot be written is left to the read-back, as regedit leaves it.
    if (after != before && !replaceHive(path, after))
        return HiveUpdate::LeftAlone;
    return HiveUpdate::Updated;
}

} // namespace sim
