// The private folder on Windows: made with an access list of its own, protected from what the
// temporary folder would pass on, and held open without delete sharing from then on.

#include "platform/privatefolder.h"
#include "platform/win/winpaths.h"

#include <windows.h>

#include <string>
#include <vector>

namespace host::privatefolder {
namespace {

// A SID that frees itself.
class WellKnownSid
{
public:
    WellKnownSid(BYTE count, DWORD first, DWORD second)
    {
        SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
        if (!AllocateAndInitializeSid(&authority, count, first, second, 0, 0, 0, 0, 0, 0, &sid))
            sid = nullptr;
    }
    ~WellKnownSid()
    {
        if (sid)
            FreeSid(sid);
    }
    WellKnownSid(const WellKnownSid &) = delete;
    WellKnownSid &operator=(const WellKnownSid &) = delete;
    PSID get() const { return sid; }

private:
    PSID sid = nullptr;
};

// The SID of the user this process runs as, in a buffer of its own.
std::vector<BYTE> currentUser()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    const bool told = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!told)
        return {};
    const PSID sid = reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid;
    std::vector<BYTE> copy(GetLengthSid(sid));
    CopySid(DWORD(copy.size()), copy.data(), sid);
    return copy;
}

} // namespace

Result<std::string> temporaryPath()
{
    // The folder TMP or TEMP names, as Windows gives it, however long: nothing is put in its
    // place (Qt 5 takes C:\tmp, which any user may create, when the path is longer than MAX_PATH).
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    DWORD length = GetTempPathW(DWORD(buffer.size()), buffer.data());
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetTempPathW(DWORD(buffer.size()), buffer.data());
    }
    if (length == 0 || length >= buffer.size())
        return Failure{"the temporary folder cannot be found (" + lastErrorText() + ")"};
    const std::wstring wide(buffer.data(), length);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string path(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &path[0], size, nullptr, nullptr);
    return path;
}

// On Windows the private folder's own access list keeps others out, wherever it lies.
std::optional<std::string> unsafeTemporaryFolder(const Folder &) { return std::nullopt; }

Result<bool> makeFolder(const Folder &temporary, const std::string &name)
{
    const auto path = widePath(temporary.path() + (temporary.path().back() == '\\' ? "" : "\\") + name);
    const std::vector<BYTE> user = currentUser();
    const WellKnownSid administrators(2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    const WellKnownSid system(1, SECURITY_LOCAL_SYSTEM_RID, 0);
    if (!path || user.empty() || !administrators.get() || !system.get())
        return Failure{"the private folder's access list cannot be made (" + lastErrorText() + ")"};
    // Full control for the three, passed on to every file made inside; the list is protected,
    // so nothing of the temporary folder's is added to it.
    const PSID owners[] = {const_cast<BYTE *>(user.data()), administrators.get(), system.get()};
    DWORD size = sizeof(ACL);
    for (PSID sid : owners)
        size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
    std::vector<BYTE> list(size);
    const auto acl = reinterpret_cast<PACL>(list.data());
    bool made = InitializeAcl(acl, size, ACL_REVISION);
    for (PSID sid : owners)
        made = made && AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS, sid);
    SECURITY_DESCRIPTOR descriptor;
    made = made && InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)
           && SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE)
           && SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    if (!made)
        return Failure{"the private folder's access list cannot be made (" + lastErrorText() + ")"};
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
    if (CreateDirectoryW(path->c_str(), &attributes))
        return true;
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return false;
    return Failure{lastErrorText()};
}

// The folder was made new (CreateDirectoryW fails on any entry there), with an access list that
// lets no one else rename or replace it, and Folder opened it as a folder, not a reparse point,
// held without delete sharing: it is the one made.
std::optional<std::string> notPrivate(const Folder &) { return std::nullopt; }

// A file takes the folder's access list, which lets this user run it.
Result<> makeProgram(int) { return {}; }

std::string newFolderName()
{
    static unsigned counter = 0;
    LARGE_INTEGER ticks = {};
    QueryPerformanceCounter(&ticks);
    return "kvxtool-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(ticks.QuadPart) + "-"
           + std::to_string(++counter);
}

} // namespace host::privatefolder
