// A checked folder on Windows: held open without delete sharing, so that it can be neither
// renamed nor replaced while it is used, and its entries named below the path it was opened at.

#include "platform/folder.h"
#include "platform/win/winpaths.h"

#include <fcntl.h>
#include <io.h>

namespace host {
namespace {

bool isSingleName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

HANDLE handleOf(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

// Removes the entry itself: a link to a folder is a folder entry of its own, removed as one.
bool removeEntry(const std::wstring &path, DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && RemoveDirectoryW(path.c_str());
    return DeleteFileW(path.c_str());
}

// Why an operation on name was refused.
std::string notAName(const std::string &name) { return "\"" + name + "\" is no name of a folder entry"; }

// The path of the entry name of the folder at path, which may end in either separator.
std::string entryOf(const std::string &path, const std::string &name)
{
    return !path.empty() && (path.back() == '/' || path.back() == '\\') ? path + name : path + "\\" + name;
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

void Folder::open(const Folder *parent, const std::string &)
{
    const auto wide = widePath(folderPath);
    if (!wide || (parent && !parent->isOpen())) {
        error = "the folder cannot be named";
        return;
    }
    // Without FILE_SHARE_DELETE nobody can rename, move or delete the folder while it is held.
    const HANDLE handle = CreateFileW(wide->c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION information;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information)) {
        error = lastErrorText();
    } else if ((information.dwFileAttributes | GetFileAttributesW(wide->c_str())) & FILE_ATTRIBUTE_REPARSE_POINT) {
        // The entry as the path names it counts too: Wine opens the target of a Unix link.
        error = "it is a link, not a folder";
    } else if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "it is not a folder";
    } else {
        native = reinterpret_cast<std::intptr_t>(handle);
        return;
    }
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

Folder::~Folder()
{
    if (isOpen())
        CloseHandle(handleOf(native));
}

bool Folder::isOpen() const { return handleOf(native) != INVALID_HANDLE_VALUE; }

bool Folder::isStillAtPath() const
{
    const auto wide = widePath(folderPath);
    const auto opened = identityOf(handleOf(native));
    return isOpen() && wide && opened && identityOf(*wide, true) == opened;
}

// The entry name's full path for the wide functions, or nullopt with error set.
static std::optional<std::wstring> entryPath(const std::string &folder, const std::string &name, std::string &error)
{
    const auto wide = isSingleName(name) ? widePath(entryOf(folder, name)) : std::nullopt;
    if (!wide)
        error = notAName(name);
    return wide;
}

bool Folder::makeFolder(const std::string &name) const
{
    const auto path = entryPath(folderPath, name, error);
    if (path && CreateDirectoryW(path->c_str(), nullptr))
        return true;
    if (path)
        error = lastErrorText();
    return false;
}

int Folder::createFile(const std::string &name) const
{
    const auto path = entryPath(folderPath, name, error);
    if (!path)
        return -1;
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        error = "it is a link";
        return -1;
    }
    // Opened, then cut: CREATE_ALWAYS refuses a hidden or system file.
    const HANDLE file = CreateFileW(path->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE || !SetEndOfFile(file)) {
        error = lastErrorText();
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return -1;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        error = "no file descriptor is left";
        CloseHandle(file);
    }
    return descriptor;
}

bool Folder::removeFile(const std::string &name) const
{
    const auto path = entryPath(folderPath, name, error);
    if (!path)
        return false;
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && removeEntry(*path, attributes))
        return true;
    error = lastErrorText();
    return false;
}

bool Folder::removeLink(const std::string &name) const
{
    const auto path = entryPath(folderPath, name, error);
    if (!path)
        return false;
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        || removeEntry(*path, attributes))
        return true;
    error = lastErrorText();
    return false;
}

bool Folder::removeFolder(const std::string &name) const
{
    const auto path = entryPath(folderPath, name, error);
    if (!path)
        return false;
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = lastErrorText();
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        error = "it is not a folder";
        return false;
    }
    // A junction swapped in after this look is removed itself, as an entry of this held folder:
    // RemoveDirectoryW never reaches what one points to.
    if (RemoveDirectoryW(path->c_str()))
        return true;
    error = lastErrorText();
    return false;
}

bool Folder::rename(const std::string &from, const std::string &to) const
{
    const auto source = entryPath(folderPath, from, error);
    const auto target = entryPath(folderPath, to, error);
    if (source && target && MoveFileExW(source->c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (source && target)
        error = lastErrorText();
    return false;
}

bool Folder::holdsSameFile(const std::string &name, const std::string &otherPath) const
{
    std::string ignored;
    const auto path = entryPath(folderPath, name, ignored);
    const auto other = widePath(otherPath);
    const auto entry = path ? identityOf(*path, true) : std::nullopt;
    return entry && other && identityOf(*other, false) == entry;
}

} // namespace host
