// The simulated Windows host: fixed paths below the host root, the registry in REGEDIT4
// hive files, regedit as an import into them.

#include "platform/host.h"
#include "platform/folder.h"
#include "platform/privatefolder.h"
#include "platform/registryeditor.h"
#include "platform/registrywrite.h"
#include "platform/sim/simhives.h"
#include "platform/sim/systemfailure.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const char *const MachineHive = "HKEY_LOCAL_MACHINE";

std::string narrow(const std::wstring &text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 256 ? static_cast<char>(c) : '?';
    return out;
}

std::wstring widen(const std::string &text)
{
    std::wstring out;
    for (char c : text)
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

} // namespace

Result<> hostUsable()
{
    return sim::hostRootUsable();
}

bool localPathsIgnoreCase()
{
    return false;
}

LocalPath localPath(const WindowsPath &windowsPath)
{
    const std::string &path = windowsPath.text();
    char drive = 'c';
    std::string rest = path;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        drive = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
        rest = path.substr(2);
    }
    // Windows knows no "/" in a name, and "." and ".." would leave the place Windows names:
    // a name from outside (a file listed in a folder, say) could lead anywhere on this disk.
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t end = std::min(rest.find('\\', start), rest.size());
        const std::string component = rest.substr(start, end - start);
        if (component == "." || component == ".." || component.find('/') != std::string::npos)
            return LocalPath(RefusedPath);
        start = end + 1;
    }
    for (char &c : rest)
        if (c == '\\')
            c = '/';
    if (rest.empty() || rest[0] != '/')
        rest.insert(rest.begin(), '/');
    return LocalPath(sim::hostRoot() + "/drive_" + drive + rest);
}

std::optional<std::string> environmentVariable(const char *name)
{
    const char *value = std::getenv(name);
    if (value)
        return *value ? std::optional<std::string>(value) : std::nullopt;
    // Every Windows has a system directory; the simulated one lives on drive C.
    if (std::string(name) == "SystemRoot")
        return std::string("C:\\Windows");
    return std::nullopt;
}

std::optional<std::uint32_t> readMachineDword(const std::wstring &key, const std::wstring &value)
{
    const auto hive = sim::loadHive(MachineHive);
    return hive ? hive->dwordValue(narrow(key), narrow(value)) : std::nullopt;
}

std::optional<std::wstring> readMachineString(const std::wstring &key, const std::wstring &value)
{
    const auto hive = sim::loadHive(MachineHive);
    const auto text = hive ? hive->stringValue(narrow(key), narrow(value)) : std::nullopt;
    return text ? std::optional<std::wstring>(widen(*text)) : std::nullopt;
}

std::optional<std::size_t> firstValueNotAsSet(const std::vector<MachineValue> &values)
{
    const auto hive = sim::loadHive(MachineHive);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const MachineValue &value = values[i];
        const std::string key = narrow(value.key), name = narrow(value.name);
        const bool asSet = hive && (value.dword ? hive->dwordValue(key, name) == value.dword
                                                : hive->stringValue(key, name) == narrow(value.text));
        if (!asSet)
            return i;
    }
    return std::nullopt;
}

namespace {

// The import of a registry file that was read, or could not be.
Result<RegistryImport> importRegistryText(const Result<std::string> &text)
{
    // The simulated Windows has its registry editor built in, wherever the path points; but
    // where Windows would have none to run, none runs.
    if (!registryEditorPath())
        return RegistryImport::NoEditor;
    const auto operations = text ? regedit4::parse(*text) : std::nullopt;
    if (!operations)
        return RegistryImport::Ran; // the editor ran and found nothing it could import
    // A hive that could not be written is left to the read-back, as regedit leaves it; a lock
    // that could not be had is this host's own, and nothing else would tell it.
    std::optional<Failure> told;
    for (const char *rootName : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"}) {
        const bool touched = std::any_of(operations->begin(), operations->end(),
                                         [&](const regedit4::Operation &op) { return op.root == rootName; });
        if (!touched)
            continue;
        const auto updated = sim::updateHive(rootName, *operations);
        if (!updated && !told)
            told = updated.failure();
    }
    if (told)
        return *told;
    return RegistryImport::Ran;
}

} // namespace

Result<RegistryImport> importRegistryFile(const std::string &regFile)
{
    return importRegistryText(sim::readWholeFile(regFile));
}

Result<RegistryImport> importRegistryFile(const Folder &folder, const std::string &name)
{
    // Read through the folder, never through a link, and only a regular file: what is read is
    // what was written there.
    const int file = name.find('/') == std::string::npos
                         ? openat(int(folder.nativeHandle()), name.c_str(),
                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                         : -1;
    struct stat status;
    if (file >= 0 && (fstat(file, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(file);
        return importRegistryText(Failure{"it is not a file"});
    }
    return importRegistryText(file >= 0 ? sim::readWholeFile(file) : Result<std::string>(sim::systemFailure(errno)));
}

Result<> machineKeyWritable(const std::wstring &)
{
    // Every key lies in the one hive file, replaced whole through its folder: what keeps the
    // file or its folder from being written keeps every key from it.
    const std::string folder = sim::hostRoot() + "/registry", hive = folder + "/" + MachineHive + ".reg";
    for (const std::string &path : {hive, folder})
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
            return sim::systemFailure(errno);
    return {};
}

bool isLink(const std::string &path)
{
    struct stat entry;
    return lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
}

Result<> flushToMedium(int fileDescriptor)
{
    if (fsync(fileDescriptor) != 0)
        return sim::systemFailure(errno);
    return {};
}

std::optional<FileStamp> stampOf(int fileDescriptor)
{
    struct stat status;
    if (fstat(fileDescriptor, &status) != 0)
        return std::nullopt;
    const auto nanoseconds = [](const timespec &time) { return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec; };
    return FileStamp{std::int64_t(status.st_size), nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)};
}

Result<> readBackFromMedium(const Folder &folder, const std::string &name, std::uint64_t written,
                            const std::function<void(const char *, std::size_t)> &consume)
{
    if (!isSingleName(name))
        return notAName(name);
    // O_NONBLOCK: a FIFO put there does not wait for a writer.
    const int file = openat(int(folder.nativeHandle()), name.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return errno == ELOOP ? Failure{"it is a link", Failure::Kind::Link} : sim::systemFailure(errno);
    const auto systemFailure = [&] {
        const Failure failure = sim::systemFailure(errno);
        close(file);
        return failure;
    };
    struct stat status;
    if (fstat(file, &status) != 0)
        return systemFailure();
    if (!S_ISREG(status.st_mode)) {
        close(file);
        return Failure{"it is not a file"};
    }
    // The kernel drops clean pages only: what is still dirty is written out first, then
    // every cached page of the file goes, so the reads below reach the medium.
    // posix_fadvise gives its error back rather than setting errno.
    if (fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK) != 0 || fdatasync(file) != 0
        || (errno = posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED)) != 0)
        return systemFailure();
    const std::unique_ptr<char[]> buffer(new char[ReadBackBlockSize]);
    for (std::uint64_t left = written + 1; left > 0;) {
        ssize_t got;
        do
            got = read(file, buffer.get(), std::size_t(std::min<std::uint64_t>(left, ReadBackBlockSize)));
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return systemFailure();
        if (got == 0)
            break;
        left -= std::uint64_t(got);
        consume(buffer.get(), static_cast<std::size_t>(got));
    }
    close(file);
    return {};
}

ForegroundThreads foregroundThreads() { return {}; }

void bringWindowToTop(std::uintptr_t, const ForegroundThreads &) {}

} // namespace platform
