#pragma once

// What the Windows backend's files share: UTF-8 paths in the UTF-16 of the wide functions,
// a file's identity, and a failure in the system's words with its kind.

#include "platform/folder.h"
#include "platform/result.h"

#include <windows.h>

#include <optional>
#include <string>

namespace platform {

// A UTF-8 path in the UTF-16 of the wide Windows functions, which reach every name; the narrow
// ones reach only names within the ANSI code page. nullopt when it is no valid UTF-8.
inline std::optional<std::wstring> widePath(const std::string &path)
{
    if (path.empty())
        return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), int(path.size()), nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), int(path.size()), &wide[0], length);
    return wide;
}

// The path of the entry name of the folder at path, which may end in either separator.
inline std::string entryOf(const std::string &path, const std::string &name)
{
    return !path.empty() && (path.back() == '/' || path.back() == '\\') ? path + name : path + "\\" + name;
}

// The wide path of the entry name of the folder at path; nullopt for a name that is no single
// entry's, or a path that is no valid UTF-8.
inline std::optional<std::wstring> entryWidePath(const std::string &path, const std::string &name)
{
    return isSingleName(name) ? widePath(entryOf(path, name)) : std::nullopt;
}

// The system's words for the calling thread's last error, in UTF-8.
inline std::string lastErrorText()
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, GetLastError(), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string out;
    if (length > 0) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
        out.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, text, int(length), &out[0], size, nullptr, nullptr);
    }
    LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out.empty() ? "error " + std::to_string(GetLastError()) : out;
}

// The calling thread's last error as a Failure: the system's words, and the kind of failure
// that callers act on.
inline Failure lastFailure()
{
    const DWORD why = GetLastError();
    const Failure::Kind kind = why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? Failure::Kind::NotThere
                               : why == ERROR_ACCESS_DENIED || why == ERROR_WRITE_PROTECT ? Failure::Kind::Denied
                                                                                          : Failure::Kind::Other;
    return Failure{lastErrorText(), kind};
}

// The volume and index that tell one file from every other, of an open handle.
struct FileIdentity
{
    DWORD volume = 0, indexHigh = 0, indexLow = 0;
    bool operator==(const FileIdentity &other) const
    {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};

inline std::optional<FileIdentity> identityOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information))
        return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

// The identity of the entry at path; with ownEntry a link is taken itself, not its target.
inline std::optional<FileIdentity> identityOf(const std::wstring &path, bool ownEntry)
{
    const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (ownEntry ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
                                      nullptr);
    const auto identity = identityOf(handle);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    return identity;
}

} // namespace platform
