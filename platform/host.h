#pragma once

// The platform layer: everything the program needs from Windows, behind plain C++ types so
// that the Windows backend builds without Qt. One backend is linked: win/ on Windows,
// sim/ (a simulated Windows host below a folder) everywhere else.

#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class Folder;

// Whether this host can be used at all; the failure is a message for the user. Windows always
// can; a simulated host cannot when its folder is not there.
Result<> hostUsable();

// A path as Windows names it, in UTF-8 ("C:\KVA\bin\Startup.exe"): what a box and the run's log
// name. Nothing opens it as it is: localPath maps it onto this host first.
class WindowsPath
{
public:
    explicit WindowsPath(std::string text) : path(std::move(text)) {}
    const std::string &text() const { return path; }

private:
    std::string path;
};

// A path of the local file system, in UTF-8: what this host's file functions and Qt's file
// classes open. On the simulated host it lies below the host's folder, so it never stands
// where a Windows path is meant.
class LocalPath
{
public:
    explicit LocalPath(std::string text) : path(std::move(text)) {}
    const std::string &text() const { return path; }

private:
    std::string path;
};

// Whether two local paths that differ only in case name one entry, as on Windows, where drive
// letters and names compare ignoring case; the simulated host's paths are Linux ones, told
// apart by case.
bool localPathsIgnoreCase();

// A fixed Windows path such as "C:\KVA\bin\Startup.exe" as a path of the local file system.
// The simulated host refuses a path with a component "." or ".." or one holding "/", which
// would lead elsewhere than Windows goes: it gives RefusedPath instead.
LocalPath localPath(const WindowsPath &windowsPath);
// A path below a device that is no folder: every open, listing, creation or deletion through
// it fails, so a caller given it for a refused path fails safely.
constexpr const char *RefusedPath = "/dev/null/refused";

// An environment variable as Windows reports it; nullopt when it is not set.
std::optional<std::string> environmentVariable(const char *name);

// Values under HKEY_LOCAL_MACHINE. A key that cannot be opened with full access, a missing
// value or a value of another type all read as nullopt.
std::optional<std::uint32_t> readMachineDword(const std::wstring &key, const std::wstring &value);
std::optional<std::wstring> readMachineString(const std::wstring &key, const std::wstring &value);

// A value under HKEY_LOCAL_MACHINE as an import sets it: a REG_DWORD, or else a string.
struct MachineValue
{
    std::wstring key;
    std::wstring name;
    std::optional<std::uint32_t> dword;
    std::wstring text;
};
// The index of the first value that does not read back as given (missing, of another type,
// other data, or its key not open with full access); nullopt when all do. The simulated host
// reads its hive once for all of them.
std::optional<std::size_t> firstValueNotAsSet(const std::vector<MachineValue> &values);

// What became of an import that did not fail.
enum class RegistryImport {
    // The registry editor ran. That says no more than that: as regedit tells nothing of values
    // it could not write (without administrator rights, say), whether they arrived shows only
    // when they are read back.
    Ran,
    // There is no editor to run (platform/registryeditor.h): nothing was imported.
    NoEditor,
    // The editor did not end within its limit and could not be ended: it may still read the
    // registry file, and import it.
    EditorStillRunning,
};

// Imports the REGEDIT4 file regFile (UTF-8) silently ("%SystemRoot%\regedit.exe /s" file) and
// waits for the editor to end. A Failure says why the import surely did not take place: the
// editor could not be started or did not end in time, or the simulated host could not have a
// hive's lock.
Result<RegistryImport> importRegistryFile(const std::string &regFile);

// True when the entry at path (UTF-8, no trailing separator) is a symbolic link, a junction
// or any other reparse point: something through which a deletion would reach another place.
// A missing entry is no link.
bool isLink(const std::string &path);

// Writes what the file descriptor holds through to the medium.
Result<> flushToMedium(int fileDescriptor);

// Opens the file at path (UTF-8) for reading, following links, without ever waiting: a named
// pipe put in the file's place does not hold the open until a writer comes. Only a regular
// file is kept open, as checked on what was opened, not on the path. Every reader of a file
// from outside opens it so. A C runtime file descriptor that the caller closes; a Failure says
// "it is not there any more", "it is not a file", or the system's words. Its kind: NotThere
// when no entry this user can see is at the path, Link for a link that leads to nothing,
// WrongType for something other than a file, Denied for one this user may not read.
Result<int> openRegularFile(const std::string &path);

// What changes whenever an open file's content or attributes do: its size, its last
// modification and its last change (of content or attributes, which nobody can set back).
struct FileStamp
{
    std::int64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    bool operator==(const FileStamp &other) const
    {
        return size == other.size && modified == other.modified && changed == other.changed;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};
// The stamp of the open file fileDescriptor; nullopt when the system does not tell.
std::optional<FileStamp> stampOf(int fileDescriptor);

// Reads the file name of folder back from the medium itself, not from the system's cache of
// what was written, and hands its bytes to consume in order, in blocks of at most
// ReadBackBlockSize bytes: a stick that lost or changed data shows it only so. The file is
// reached through the opened folder, never through a link; at most written + 1 bytes are read,
// the one more showing a file longer than was written. A Failure when the file cannot be opened
// (a link, a folder, no file) or a read fails.
constexpr std::size_t ReadBackBlockSize = 5242880;
Result<> readBackFromMedium(const Folder &folder, const std::string &name, std::uint64_t written,
                            const std::function<void(const char *, std::size_t)> &consume);

// The two halves of forcing a window in front of the current foreground window: the threads
// are taken before the window is shown, the window is brought to the top afterwards.
struct ForegroundThreads
{
    std::uint32_t foreground = 0;
    std::uint32_t current = 0;
};
ForegroundThreads foregroundThreads();
void bringWindowToTop(std::uintptr_t nativeWindow, const ForegroundThreads &threads);

} // namespace platform
