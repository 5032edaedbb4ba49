// The platform layer on Windows: the registry, regedit, files on the medium and window
// activation themselves.

#include "platform/host.h"
#include "platform/folder.h"
#include "platform/privatefolder.h"
#include "platform/registryeditor.h"
#include "platform/registrywrite.h"
#include "platform/win/awaitedrun.h"
#include "platform/win/sysnative.h"
#include "platform/win/winpaths.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Opens a key below HKEY_LOCAL_MACHINE with full access; a key that cannot be opened so
// counts as missing. Always in the 64-bit view, where the native regedit imports and the
// firmware reads, even when a 32-bit build runs on a 64-bit Windows (32-bit Windows ignores
// the flag).
class MachineKey
{
public:
    explicit MachineKey(const std::wstring &path)
    {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
            key = nullptr;
    }
    ~MachineKey()
    {
        if (key)
            RegCloseKey(key);
    }
    MachineKey(const MachineKey &) = delete;
    MachineKey &operator=(const MachineKey &) = delete;

    HKEY handle() const { return key; }

private:
    HKEY key = nullptr;
};

// regedit imports the few dozen lines of the registry file in well under a second; a minute
// leaves room for a slow host and keeps one that hangs (a policy message box, say) from holding
// the commit, and an installation script, for ever.
constexpr unsigned long EditorLimitMs = 60000;

// Turns WoW64's file system redirection off for this thread while it lives. A 32-bit build on
// a 64-bit Windows that starts "%SystemRoot%\regedit.exe" would otherwise start the 32-bit
// editor in SysWOW64, whose import lands in the 32-bit view of HKLM, where the firmware does not
// read. Where there is no WoW64 (32-bit Windows XP among them) the functions may be missing,
// and there is nothing to turn off.
class NativeFileSystemView
{
public:
    NativeFileSystemView()
    {
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        const auto disable = reinterpret_cast<Disable>(
            reinterpret_cast<void *>(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection")));
        revert = reinterpret_cast<Revert>(
            reinterpret_cast<void *>(GetProcAddress(kernel, "Wow64RevertWow64FsRedirection")));
        disabled = disable && revert && disable(&previous);
    }
    ~NativeFileSystemView()
    {
        if (disabled)
            revert(previous);
    }
    NativeFileSystemView(const NativeFileSystemView &) = delete;
    NativeFileSystemView &operator=(const NativeFileSystemView &) = delete;

private:
    using Disable = BOOL(WINAPI *)(PVOID *);
    using Revert = BOOL(WINAPI *)(PVOID);
    Revert revert = nullptr;
    PVOID previous = nullptr;
    bool disabled = false;
};

// A 32-bit build on a 64-bit Windows.
bool underWow64()
{
    static const bool wow64 = [] {
        BOOL underWow64 = FALSE;
        return IsWow64Process(GetCurrentProcess(), &underWow64) && underWow64;
    }();
    return wow64;
}

} // namespace

Result<> hostUsable()
{
    return {};
}

bool localPathsIgnoreCase()
{
    return true;
}

// Fixed paths are used as they are, but for the system folder of a 32-bit build on a 64-bit
// Windows (the OEM file is read there): that reads where the 64-bit program read.
LocalPath localPath(const WindowsPath &windowsPath)
{
    const std::string &path = windowsPath.text();
    return LocalPath(underWow64() ? sysnativePath(path, environmentVariable("SystemRoot").value_or("")) : path);
}

std::optional<std::string> environmentVariable(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::uint32_t> readMachineDword(const std::wstring &key, const std::wstring &value)
{
    MachineKey opened(key);
    if (!opened.handle())
        return std::nullopt;
    DWORD data = 0;
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegQueryValueExW(opened.handle(), value.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE *>(&data), &size) != ERROR_SUCCESS
        || type != REG_DWORD)
        return std::nullopt;
    return static_cast<std::uint32_t>(data);
}

std::optional<std::wstring> readMachineString(const std::wstring &key, const std::wstring &value)
{
    MachineKey opened(key);
    if (!opened.handle())
        return std::nullopt;
    wchar_t buffer[512] = {}; // 1024 bytes; one character stays free for the terminator
    DWORD size = sizeof buffer - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(opened.handle(), value.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE *>(buffer), &size) != ERROR_SUCCESS
        || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    return std::wstring(buffer);
}

std::optional<std::size_t> firstValueNotAsSet(const std::vector<MachineValue> &values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        const MachineValue &value = values[i];
        const bool asSet = value.dword ? readMachineDword(value.key, value.name) == value.dword
                                       : readMachineString(value.key, value.name) == value.text;
        if (!asSet)
            return i;
    }
    return std::nullopt;
}

Result<RegistryImport> importRegistryFile(const std::string &regFile)
{
    const auto editorPath = registryEditorPath();
    if (!editorPath)
        return RegistryImport::NoEditor;
    const auto editor = widePath(*editorPath);
    // The native editor does not see SysWOW64 as system32: a file written below system32 (the
    // temporary folder of the SYSTEM account is there) is named where WoW64 put it.
    const auto file = widePath(underWow64() ? syswow64Path(regFile, environmentVariable("SystemRoot").value_or(""))
                                            : regFile);
    // It runs in the system's folder, where it lies, not in this tool's.
    const auto systemRoot = widePath(environmentVariable("SystemRoot").value_or(""));
    if (!editor || !file || !systemRoot)
        return Failure{"the registry editor " + *editorPath + " cannot be given the file " + regFile};
    const Result<StartedProgram> editorProcess = [&] {
        // For the start alone: while redirection is off, this thread's DLL loads fail.
        const NativeFileSystemView nativeView;
        return startProgram(*editor, {L"/s", *file}, *systemRoot);
    }();
    if (!editorProcess)
        return Failure{"the registry editor " + *editorPath + " could not be started (" + editorProcess.failure().reason
                       + ")"};
    const ProgramEnd end = awaitProgram(*editorProcess, EditorLimitMs).end;
    if (end == ProgramEnd::StillRunning)
        return RegistryImport::EditorStillRunning;
    if (end == ProgramEnd::EndedAtLimit)
        return Failure{"the registry editor " + *editorPath + " did not end within "
                       + std::to_string(EditorLimitMs / 1000) + " s and was ended"};
    return RegistryImport::Ran;
}

Result<RegistryImport> importRegistryFile(const Folder &folder, const std::string &name)
{
    // regedit reads the file by its path: the private folder's access list keeps everyone but
    // this user, the administrators and SYSTEM from it, and the folder is held open meanwhile.
    const std::string &at = folder.path();
    return importRegistryFile(at + (!at.empty() && at.back() == '\\' ? "" : "\\") + name);
}

Result<> machineKeyWritable(const std::wstring &key)
{
    // The values are set, then read back through a key opened with full access (MachineKey): a
    // key that denies either keeps the configuration from arriving as this tool reads it.
    for (const REGSAM access : {REGSAM(KEY_SET_VALUE | KEY_QUERY_VALUE), REGSAM(KEY_ALL_ACCESS)}) {
        HKEY opened = nullptr;
        const LONG error = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, access | KEY_WOW64_64KEY, &opened);
        if (error == ERROR_SUCCESS) {
            RegCloseKey(opened);
            continue;
        }
        if (error == ERROR_FILE_NOT_FOUND)
            return {};
        SetLastError(DWORD(error));
        if (access == KEY_ALL_ACCESS)
            return Failure{"it does not grant full access: " + lastErrorText()};
        return lastFailure();
    }
    return {};
}

bool isLink(const std::string &path)
{
    const auto wide = widePath(path);
    if (!wide)
        return true; // a path that cannot be named cannot be proven safe to go through
    // The attributes of the entry itself: a reparse point is not followed here.
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

Result<> flushToMedium(int fileDescriptor)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fileDescriptor));
    if (handle == INVALID_HANDLE_VALUE)
        return Failure{"it is no open file"};
    if (!FlushFileBuffers(handle))
        return lastFailure();
    return {};
}

// The last change of the file's content or attributes, which Win32 names no call for before
// Vista; ntdll has told it since Windows NT. 0 where it cannot be had.
static std::int64_t changeTimeOf(HANDLE file)
{
    struct BasicInformation // FILE_BASIC_INFORMATION
    {
        LARGE_INTEGER creation, lastAccess, lastWrite, change;
        ULONG attributes;
    };
    struct StatusBlock // IO_STATUS_BLOCK
    {
        union {
            LONG status;
            PVOID pointer;
        };
        ULONG_PTR information;
    };
    using Query = LONG(WINAPI *)(HANDLE, StatusBlock *, PVOID, ULONG, int);
    constexpr int FileBasicInformation = 4;
    static const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    BasicInformation information = {};
    StatusBlock status = {};
    return query && query(file, &status, &information, sizeof information, FileBasicInformation) >= 0
               ? information.change.QuadPart
               : 0;
}

std::optional<FileStamp> stampOf(int fileDescriptor)
{
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fileDescriptor));
    BY_HANDLE_FILE_INFORMATION information;
    if (file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &information))
        return std::nullopt;
    FileStamp stamp;
    stamp.size = (std::int64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    const FILETIME &written = information.ftLastWriteTime;
    stamp.modified = (std::int64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    stamp.changed = changeTimeOf(file);
    return stamp;
}

Result<> readBackFromMedium(const Folder &folder, const std::string &name, std::uint64_t written,
                            const std::function<void(const char *, std::size_t)> &consume)
{
    // The folder is held without delete sharing, so its path leads to it while it is used.
    const auto wide = entryWidePath(folder.path(), name);
    if (!wide)
        return Failure{"its name cannot be given to Windows"};
    // Without the system cache: reads go to the medium, in whole sectors, into memory aligned
    // to a sector. VirtualAlloc's memory starts on a page, and the block is a multiple of
    // every sector size; the last read of a file returns only what is left of it. The entry
    // itself is opened: a link is refused, not followed.
    const HANDLE file = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT
                                        | FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lastFailure();
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)
        || (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(file);
        return Failure{"it is not a file"};
    }
    LARGE_INTEGER size;
    char *const buffer =
        static_cast<char *>(VirtualAlloc(nullptr, ReadBackBlockSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    bool ok = buffer != nullptr && GetFileSizeEx(file, &size);
    // After a last block shorter than a sector multiple the file position is off a sector, where
    // an unbuffered read may fail rather than report the end: reading stops at the size, and
    // one byte past what was written.
    const std::uint64_t limit = written + 1;
    for (std::uint64_t left = ok ? std::min<std::uint64_t>(std::uint64_t(size.QuadPart), limit) : 0; left > 0;) {
        DWORD got = 0;
        ok = ReadFile(file, buffer, DWORD(ReadBackBlockSize), &got, nullptr) != FALSE;
        if (!ok || got == 0)
            break;
        const DWORD taken = DWORD(std::min<std::uint64_t>(got, left));
        left -= taken;
        consume(buffer, taken);
    }
    const std::optional<Failure> failure = ok ? std::nullopt : std::optional<Failure>(lastFailure());
    if (buffer)
        VirtualFree(buffer, 0, MEM_RELEASE);
    CloseHandle(file);
    if (failure)
        return *failure;
    return {};
}

ForegroundThreads foregroundThreads()
{
    ForegroundThreads threads;
    threads.foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    threads.current = GetCurrentThreadId();
    return threads;
}

void bringWindowToTop(std::uintptr_t nativeWindow, const ForegroundThreads &threads)
{
    const HWND window = reinterpret_cast<HWND>(nativeWindow);
    if (threads.foreground == threads.current) {
        BringWindowToTop(window);
        return;
    }
    AttachThreadInput(threads.foreground, threads.current, TRUE);
    BringWindowToTop(window);
    AttachThreadInput(threads.foreground, threads.current, FALSE);
}

} // namespace platform
