// A checked folder on Windows: held open without delete sharing, so that it can be neither
// renamed nor replaced while it is used, and its entries named below the path it was opened at.

#include "platform/folder.h"
#include "platform/win/winpaths.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace platform {
namespace {

HANDLE handleOf(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

// Removes the entry itself: a link to a folder is a folder entry of its own, removed as one.
bool removeEntry(const std::wstring &path, DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && RemoveDirectoryW(path.c_str());
    return DeleteFileW(path.c_str());
}

// The path of the folder itself: a separator after it would have Windows open the folder a link
// there points to. A drive's root keeps its own.
std::string ownPath(std::string path)
{
    const auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
    while (path.size() > 1 && isSeparator(path.back()) && !(path.size() == 3 && path[1] == ':'))
        path.pop_back();
    return path;
}

// A name the wide functions gave, in UTF-8.
std::string utf8Of(const wchar_t *name)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? std::size_t(size) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, -1, &text[0], size, nullptr, nullptr);
    text.resize(text.size() - 1);
    return text;
}

// The status beneath the last error of this thread, where Windows tells it: "Access is denied"
// is also what opening a file whose deletion is pending gives.
using LastStatus = LONG(WINAPI *)();
LastStatus lastStatusFunction()
{
    return reinterpret_cast<LastStatus>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus")));
}
constexpr LONG StatusDeletePending = LONG(0xC0000056);

// Setting a file's information through its handle, as XP already offers it (ntdll): the
// deletion that would come once the handle closes, and its attributes.
struct IoStatus
{
    union {
        LONG status;
        void *pointer;
    };
    ULONG_PTR information;
};
using SetInformationFile = LONG(WINAPI *)(HANDLE, IoStatus *, void *, ULONG, int);
constexpr int FileBasicInformationClass = 4, FileDispositionInformationClass = 13;
struct BasicInformation
{
    LARGE_INTEGER creation, lastAccess, lastWrite, change; // 0: kept
    ULONG attributes;                                      // 0: kept
};
struct DispositionInformation
{
    BOOLEAN deleteFile;
};
constexpr LONG StatusCannotDelete = LONG(0xC0000121);

// Whether Windows would delete the file open as entry (opened for DELETE, and to write its
// attributes where it is read-only): its deletion is asked for and taken back at once, so that
// one mapped into a program's memory (a program running from the stick) is found, which no open
// handle shows. A read-only file's attribute is cleared for the question and set back, as the
// deletion would need it cleared.
Result<> deletionAccepted(HANDLE entry, DWORD attributes)
{
    const auto setInformation = reinterpret_cast<SetInformationFile>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtSetInformationFile")));
    if (!setInformation)
        return {}; // nothing more to ask: the open for deletion is the answer
    IoStatus io{};
    const auto setAttributes = [&](DWORD to) {
        BasicInformation basic{};
        basic.attributes = to ? to : FILE_ATTRIBUTE_NORMAL;
        return setInformation(entry, &io, &basic, sizeof basic, FileBasicInformationClass) >= 0;
    };
    // Only what a program may set: the rest (a reparse point, compression) is the file's own.
    const DWORD settable = attributes
                           & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                              | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_TEMPORARY
                              | FILE_ATTRIBUTE_OFFLINE);
    const bool readOnly = attributes & FILE_ATTRIBUTE_READONLY;
    if (readOnly && !setAttributes(settable & ~DWORD(FILE_ATTRIBUTE_READONLY)))
        return Failure{"its read-only attribute cannot be cleared"};
    DispositionInformation disposition{TRUE};
    const LONG status = setInformation(entry, &io, &disposition, sizeof disposition, FileDispositionInformationClass);
    if (status >= 0) {
        disposition.deleteFile = FALSE;
        setInformation(entry, &io, &disposition, sizeof disposition, FileDispositionInformationClass);
    }
    if (readOnly)
        setAttributes(settable);
    if (status >= 0)
        return {};
    if (status == StatusCannotDelete)
        return Failure{"a program has it mapped into its memory (one running from the stick, say)"};
    char text[64];
    snprintf(text, sizeof text, "Windows refuses to delete it (status 0x%08lX)", static_cast<unsigned long>(status));
    return Failure{text};
}

// True when no entry is at path any more; one whose deletion is pending is still there.
bool isGone(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES
           && (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
}

// The entry name's full path for the wide functions.
Result<std::wstring> entryPath(const std::string &folder, const std::string &name)
{
    if (auto wide = entryWidePath(folder, name))
        return std::move(*wide);
    return notAName(name);
}

} // namespace

bool isSingleName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

std::string Folder::subfolderPath(const std::string &name) const
{
    return entryOf(folderPath, name);
}

Result<> Folder::openIn(const Folder *)
{
    // By its path, within the parent or not: Win32 opens nothing relative to a folder handle.
    const auto wide = widePath(ownPath(folderPath));
    if (!wide)
        return Failure{"the folder cannot be named"};
    // Without FILE_SHARE_DELETE nobody can rename, move or delete the folder while it is held.
    const HANDLE handle = CreateFileW(wide->c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION information;
    Failure failure;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information)) {
        failure = lastFailure();
    } else if ((information.dwFileAttributes | GetFileAttributesW(wide->c_str())) & FILE_ATTRIBUTE_REPARSE_POINT) {
        // The entry as the path names it counts too: Wine opens the target of a Unix link.
        failure = Failure{"it is a link, not a folder", Failure::Kind::Link};
    } else if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        failure = Failure{"it is not a folder", Failure::Kind::WrongType};
    } else {
        native = reinterpret_cast<std::intptr_t>(handle);
        return {};
    }
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    return failure;
}

Folder::~Folder()
{
    if (handleOf(native) != INVALID_HANDLE_VALUE)
        CloseHandle(handleOf(native));
}

bool Folder::isStillAtPath() const
{
    const auto wide = widePath(ownPath(folderPath));
    const auto opened = identityOf(handleOf(native));
    return wide && opened && identityOf(*wide, true) == opened;
}

Result<> Folder::flushEntries() const
{
    // A folder's entries are flushed through a handle of the folder that may write (FAT writes
    // the folder and its allocation table then). XP cannot reopen the held handle for writing:
    // the folder is opened again by its path, where it stays while it is held without delete
    // sharing, and checked to be the one held.
    const auto wide = widePath(ownPath(folderPath));
    if (!wide)
        return Failure{"the folder cannot be named"};
    const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastFailure();
    const auto held = identityOf(handleOf(native));
    Result<> flushed;
    if (!(held && identityOf(handle) == held))
        flushed = Failure{"the folder was replaced"};
    else if (!FlushFileBuffers(handle))
        flushed = lastFailure();
    CloseHandle(handle);
    return flushed;
}

Result<> Folder::makeFolder(const std::string &name) const
{
    const auto path = entryPath(folderPath, name);
    if (!path)
        return path.failure();
    if (!CreateDirectoryW(path->c_str(), nullptr))
        return lastFailure();
    return {};
}

Result<int> Folder::createFile(const std::string &name, bool /*privateFile: the folder's access rights hold*/) const
{
    const auto path = entryPath(folderPath, name);
    if (!path)
        return path.failure();
    // A file opened where it is would be written through every other name it has: a hard link
    // in the folder leads to a file elsewhere. So the entry goes, and the file is made new.
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return Failure{"it is a folder", Failure::Kind::WrongType};
        if (!removeEntry(*path, attributes))
            return lastFailure();
    }
    // CREATE_NEW: an entry that appeared since fails the creation rather than being written.
    const HANDLE file = CreateFileW(path->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lastFailure();
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(file);
        return Failure{"no file descriptor is left"};
    }
    return descriptor;
}

Result<int> Folder::openFileToOverwrite(const std::string &name) const
{
    const auto path = entryPath(folderPath, name);
    if (!path)
        return path.failure();
    // What the entry is, then the entry itself opened: a link is opened as the link, and refused,
    // not followed, also one swapped in between. A read-only file is refused by its attribute,
    // as Windows refuses to open one for writing (Wine lets an administrator open it).
    const auto kindOf = [](DWORD attributes) -> std::optional<Failure> {
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return Failure{"it is a link", Failure::Kind::Link};
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return Failure{"it is not a file", Failure::Kind::WrongType};
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return Failure{"it is read-only", Failure::Kind::Denied};
        return std::nullopt;
    };
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && kindOf(attributes))
        return *kindOf(attributes);
    const HANDLE file = CreateFileW(path->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION information;
    Failure failure;
    if (file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &information)) {
        failure = lastFailure();
    } else if (const auto notAFile = kindOf(information.dwFileAttributes | GetFileAttributesW(path->c_str()))) {
        // The entry as the path names it counts too: Wine opens the target of a Unix link.
        failure = *notAFile;
    } else if (information.nNumberOfLinks > 1) {
        failure = Failure{"it has another name (a hard link)", Failure::Kind::Link};
    } else if (const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_WRONLY | _O_BINARY);
               descriptor >= 0) {
        return descriptor;
    } else {
        failure = Failure{"no file descriptor is left"};
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return failure;
}

Result<std::vector<FolderEntry>> Folder::entries() const
{
    std::vector<FolderEntry> listed;
    const auto pattern = widePath(entryOf(folderPath, "*"));
    WIN32_FIND_DATAW found;
    const HANDLE search = pattern ? FindFirstFileW(pattern->c_str(), &found) : INVALID_HANDLE_VALUE;
    if (search == INVALID_HANDLE_VALUE)
        return lastFailure();
    do {
        FolderEntry entry;
        entry.name = utf8Of(found.cFileName);
        if (entry.name == "." || entry.name == "..")
            continue;
        const DWORD attributes = found.dwFileAttributes;
        entry.kind = attributes & FILE_ATTRIBUTE_REPARSE_POINT ? FolderEntry::Kind::Link
                     : attributes & FILE_ATTRIBUTE_DIRECTORY   ? FolderEntry::Kind::Folder
                                                               : FolderEntry::Kind::File;
        entry.hidden = attributes & FILE_ATTRIBUTE_HIDDEN;
        entry.system = attributes & FILE_ATTRIBUTE_SYSTEM;
        listed.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return listed;
}

Result<> Folder::removeFile(const std::string &name, ReadOnly readOnly) const
{
    const auto path = entryPath(folderPath, name);
    if (!path)
        return path.failure();
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastFailure();
    // As "del /f": the attribute goes first, and comes back should the file stay.
    const bool clear = readOnly == ReadOnly::Cleared && (attributes & FILE_ATTRIBUTE_READONLY)
                       && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    const DWORD others = attributes & ~DWORD(FILE_ATTRIBUTE_READONLY); // none is said as "normal"
    if (clear && !SetFileAttributesW(path->c_str(), others ? others : FILE_ATTRIBUTE_NORMAL))
        return lastFailure();
    if (!removeEntry(*path, attributes)) {
        const Failure failure = lastFailure();
        if (clear)
            SetFileAttributesW(path->c_str(), attributes);
        return failure;
    }
    // A file another program holds open with delete sharing is only marked for deletion: its
    // name and its room stay until that program lets go, and no new file of its name is made.
    if (!isGone(*path))
        return Failure{"it is open in another program and goes only when that program closes it"};
    return {};
}

Result<> Folder::canRemoveFile(const std::string &name) const
{
    const auto path = entryPath(folderPath, name);
    if (!path)
        return path.failure();
    const LastStatus lastStatus = lastStatusFunction();
    // Why the last call failed, read before anything else changes the thread's last error.
    const auto refused = [&]() -> Result<> {
        const DWORD why = GetLastError();
        const bool pending = why == ERROR_ACCESS_DENIED && lastStatus && lastStatus() == StatusDeletePending;
        SetLastError(why);
        if (why == ERROR_SHARING_VIOLATION)
            return Failure{"it is open in another program"};
        if (pending)
            return Failure{"it is being deleted and goes only when the program that holds it open closes it"};
        return lastFailure();
    };
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? Result<>() : refused();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return Failure{"it is a folder", Failure::Kind::WrongType};
    // Opened for deletion and to clear its read-only attribute, sharing nothing: another
    // program's handle to it, whatever it shares, fails the open, as does a deletion pending.
    const DWORD access = DELETE | (attributes & FILE_ATTRIBUTE_READONLY ? FILE_WRITE_ATTRIBUTES : 0);
    const HANDLE entry = CreateFileW(path->c_str(), access, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (entry == INVALID_HANDLE_VALUE)
        return refused();
    const Result<> accepted = deletionAccepted(entry, attributes);
    CloseHandle(entry);
    return accepted;
}

Result<> Folder::removeLink(const std::string &name) const
{
    const auto path = entryPath(folderPath, name);
    if (!path)
        return path.failure();
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        || removeEntry(*path, attributes))
        return {};
    return lastFailure();
}

Result<> Folder::removeFolder(const std::string &name) const
{
    const auto path = entryPath(folderPath, name);
    if (!path)
        return path.failure();
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastFailure();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return Failure{"it is not a folder", Failure::Kind::WrongType};
    // A junction swapped in after this look is removed itself, as an entry of this held folder:
    // RemoveDirectoryW never reaches what one points to.
    if (!RemoveDirectoryW(path->c_str()))
        return lastFailure();
    return {};
}

Result<> Folder::rename(const std::string &from, const std::string &to) const
{
    const auto source = entryPath(folderPath, from);
    const auto target = entryPath(folderPath, to);
    if (!target)
        return target.failure();
    if (!source)
        return source.failure();
    if (!MoveFileExW(source->c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastFailure();
    return {};
}

bool Folder::holdsSameFile(const std::string &name, int fileDescriptor) const
{
    const auto path = entryWidePath(folderPath, name);
    const auto entry = path ? identityOf(*path, true) : std::nullopt;
    return entry && identityOf(reinterpret_cast<HANDLE>(_get_osfhandle(fileDescriptor))) == entry;
}

std::int64_t Folder::roomFreedByRemoving(const std::vector<std::string> &names) const
{
    // Each file by its identity: the names of it that go, and its size.
    struct Going
    {
        FileIdentity identity;
        DWORD names = 0, going = 0;
        std::int64_t size = 0;
    };
    std::vector<Going> files;
    for (const std::string &name : names) {
        const auto path = entryWidePath(folderPath, name);
        const DWORD attributes = path ? GetFileAttributesW(path->c_str()) : INVALID_FILE_ATTRIBUTES;
        if (attributes == INVALID_FILE_ATTRIBUTES
            || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        const HANDLE entry = CreateFileW(path->c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        BY_HANDLE_FILE_INFORMATION information;
        const bool told = entry != INVALID_HANDLE_VALUE && GetFileInformationByHandle(entry, &information);
        if (entry != INVALID_HANDLE_VALUE)
            CloseHandle(entry);
        if (!told)
            continue;
        const FileIdentity identity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                                    information.nFileIndexLow};
        auto file = std::find_if(files.begin(), files.end(),
                                 [&](const Going &going) { return going.identity == identity; });
        if (file == files.end())
            file = files.insert(files.end(),
                                Going{identity, information.nNumberOfLinks, 0,
                                      (std::int64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow});
        ++file->going;
    }
    // A file takes whole clusters.
    const auto room = volume();
    const std::int64_t cluster = room && room->clusterBytes > 0 ? room->clusterBytes : 1;
    std::int64_t freed = 0;
    for (const Going &file : files)
        freed += file.going >= file.names ? (file.size + cluster - 1) / cluster * cluster : 0;
    return freed;
}

std::optional<Volume> Folder::volume() const
{
    auto path = widePath(folderPath);
    if (!path || path->empty())
        return std::nullopt;
    for (wchar_t &c : *path)
        if (c == L'/')
            c = L'\\';
    if (path->back() != L'\\')
        *path += L'\\';
    wchar_t root[MAX_PATH + 1] = {};
    ULARGE_INTEGER available;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (!GetVolumePathNameW(path->c_str(), root, MAX_PATH + 1)
        || !GetDiskFreeSpaceExW(path->c_str(), &available, nullptr, nullptr)
        || !GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        return std::nullopt;
    Volume volume;
    volume.freeBytes = std::int64_t(available.QuadPart);
    volume.clusterBytes = std::int64_t(sectorsPerCluster) * bytesPerSector;
    wchar_t name[MAX_PATH + 1] = {};
    if (GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1))
        for (const wchar_t *c = name; *c; ++c)
            volume.fileSystem += *c < 0x80 ? char(*c) : '?'; // the names are ASCII
    return volume;
}

} // namespace platform
